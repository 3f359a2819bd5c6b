// Painting the program's icons with QPainter at any size and colour.
#pragma once

#include "win/icon_paths.h"

#include <QColor>
#include <QPainterPath>

class QPainter;

namespace win {

// One icon path as a QPainterPath with the winding fill rule. A move in a
// filled path closes the figure left open before it; a stroked path keeps
// its open figures open.
QPainterPath iconPainterPath(const IconPath& path);

// Draws icon `index` anti-aliased with its box's top-left corner at (x, y)
// and the 24-unit box scaled to `size` pixels, in the opaque form of
// `colour`: filled paths with a solid brush, stroked ones with a pen 2 units
// wide, flat caps and mitre joins. The painter's state is left as it was.
void paintIcon(QPainter& painter, int index, float x, float y, float size, const QColor& colour);

// paintIcon at whole-pixel position and size, as the panels lay them out.
void drawIcon(QPainter& painter, int index, int x, int y, int size, const QColor& colour);

}  // namespace win
