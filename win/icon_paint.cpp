/*
 * Converts an icon's path commands into Qt painter paths and paints them in one colour. paintIcon
 * maps a 24 by 24 unit square onto the requested position and size, then fills or strokes each
 * path that toolIcon gives for the index. iconPainterPath tracks the current point and whether a
 * figure is open while it converts.
 */
#include "win/icon_paint.h"

#include "win/icon_table.h"

#include <QPainter>
#include <QPen>

namespace win {

QPainterPath iconPainterPath(const IconPath& path) {
  QPainterPath out;
  out.setFillRule(Qt::WindingFill);
  QPointF current(0, 0);
  bool open = false;
  // A line or curve with no figure open starts one at the current point.
  const auto ensureOpen = [&] {
    if (!open) out.moveTo(current);
    open = true;
  };
  for (const PathCmd& cmd : path.cmds) {
    const QPointF p1(cmd.p1.x, cmd.p1.y);
    switch (cmd.op) {
      case 'M':
        // Closing a stroked figure here would draw an extra line back to its start.
        if (open && !path.stroke) out.closeSubpath();
        out.moveTo(p1);
        current = p1;
        open = true;
        break;
      case 'L':
        ensureOpen();
        out.lineTo(p1);
        current = p1;
        break;
      case 'C': {
        ensureOpen();
        const QPointF p3(cmd.p3.x, cmd.p3.y);
        out.cubicTo(p1, QPointF(cmd.p2.x, cmd.p2.y), p3);
        current = p3;
        break;
      }
      case 'Z':
        if (open) out.closeSubpath();
        open = false;
        break;
      default:
        break;
    }
  }
  return out;
}

void paintIcon(QPainter& painter, int index, float x, float y, float size, const QColor& colour) {
  // Copying only the three colour channels drops any transparency.
  const QColor solid(colour.red(), colour.green(), colour.blue());
  const QPen pen(solid, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  const QBrush brush(solid);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.translate(x, y);
  // The pen is scaled as well: its width of 2 becomes 4 pixels at size 48.
  painter.scale(size / 24.0, size / 24.0);
  for (const IconPath& path : toolIcon(index)) {
    const QPainterPath shape = iconPainterPath(path);
    if (path.stroke) {
      painter.strokePath(shape, pen);
    } else {
      painter.fillPath(shape, brush);
    }
  }
  painter.restore();
}

void drawIcon(QPainter& painter, int index, int x, int y, int size, const QColor& colour) {
  paintIcon(painter, index, float(x), float(y), float(size), colour);
}

}  // namespace win
