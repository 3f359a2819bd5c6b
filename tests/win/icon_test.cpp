/*
 * Checks the tool icons from their path data to painted pixels. The first tests look at the
 * commands win::toolIcon hands out and at the artwork table, the next at the conversion to a
 * QPainterPath. The rest paint into small transparent images with win::drawIcon or win::paintIcon
 * and examine the pixels. Icons are laid out in a box of 24 by 24 units, so pixel positions in the
 * checks follow from the painted size divided by 24.
 */
#include "win/icon_art.h"
#include "win/icon_paint.h"
#include "win/icon_table.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

using win::IconPath;
using win::PathCmd;

QImage blankImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory, so without the fill leftover bytes would count as
  // ink.
  image.fill(Qt::transparent);
  return image;
}

// Pixels with any ink, and whether all of them lie inside `box`.
struct Ink {
  int count = 0;
  // Stays true when nothing was painted, so a test must check count as well.
  bool inside = true;
};

Ink inkIn(const QImage& image, const QRect& box) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Even the faintest antialiased edge pixel counts as ink.
      if (qAlpha(image.pixel(x, y)) == 0) continue;
      ++ink.count;
      ink.inside = ink.inside && box.contains(x, y);
    }
  }
  return ink;
}

TEST(ToolIcon, IndicesOutsideTheTableGiveNothing) {
  for (int index : {INT_MIN, -1, win::kIconCount, 1000, INT_MAX}) {
    EXPECT_TRUE(win::toolIcon(index).empty()) << index;
  }
}

TEST(ToolIcon, ArtworkIconsAreOneFilledPathEach) {
  for (int index = 0; index < win::kIconCount; ++index) {
    const std::vector<IconPath>& icon = win::toolIcon(index);
    ASSERT_FALSE(icon.empty()) << index;
    // The same address on a second call shows that the icon is not rebuilt, so callers may hold
    // the reference.
    EXPECT_EQ(&icon, &win::toolIcon(index)) << "built once, kept: " << index;
    // Bit n of the mask stands for icon n.
    if ((win::kIconArtworkMask >> index) & 1u) {
      ASSERT_EQ(icon.size(), 1u) << index;
      EXPECT_FALSE(icon[0].stroke) << index;
      ASSERT_GT(icon[0].cmds.size(), 4u) << index;
      EXPECT_EQ(icon[0].cmds.back().op, 'Z') << "read to the end: " << index;
    }
  }
}

TEST(ToolIcon, EveryPointStaysInsideTheBox) {
  for (int index = 0; index < win::kIconCount; ++index) {
    for (const IconPath& path : win::toolIcon(index)) {
      for (const PathCmd& c : path.cmds) {
        // Control points are held to the box as well: a cubic never leaves the hull of its four
        // points, so this proves the whole curve is inside.
        const int used = c.op == 'C' ? 3 : c.op == 'Z' ? 0 : 1;
        const win::PathPoint points[] = {c.p1, c.p2, c.p3};
        for (int i = 0; i < used; ++i) {
          EXPECT_TRUE(points[i].x >= 0 && points[i].x <= 24 && points[i].y >= 0 && points[i].y <= 24)
              << "icon " << index << " " << c.op << " (" << points[i].x << ", " << points[i].y << ")";
        }
      }
    }
  }
}

TEST(IconArt, EighteenRowsInTheSetsViewBox) {
  ASSERT_EQ(win::kIconArtCount, 18u);
  for (std::size_t r = 0; r < win::kIconArtCount; ++r) {
    const win::IconArt& art = win::kIconArt[r];
    EXPECT_EQ(art.origin[0], 0) << art.name;
    // The view box lies above the origin, with y running from -960 to 0.
    EXPECT_EQ(art.origin[1], -960) << art.name;
    EXPECT_EQ(art.size[0], 960) << art.name;
    EXPECT_EQ(art.size[1], 960) << art.name;
    EXPECT_GT(std::strlen(art.path), 20u) << art.name;
  }
}

TEST(IconPainterPath, MoveClosesAFilledFigureButNotAStrokedOne) {
  IconPath path;
  path.cmds = win::parseSvgPath("M0 0 L10 0 L10 10 M20 20 L30 20");
  const QPainterPath filled = win::iconPainterPath(path);
  // QPainterPath fills odd-even by default, so the winding rule has to be set on it.
  EXPECT_EQ(filled.fillRule(), Qt::WindingFill);
  // Move, two lines, the added line back to (0, 0), then the second move and line. The stroked
  // form lacks the added line and has five.
  ASSERT_EQ(filled.elementCount(), 6);
  EXPECT_TRUE(filled.elementAt(3).isLineTo());
  EXPECT_EQ(QPointF(filled.elementAt(3)), QPointF(0, 0));
  EXPECT_TRUE(filled.elementAt(4).isMoveTo());

  path.stroke = true;
  const QPainterPath stroked = win::iconPainterPath(path);
  ASSERT_EQ(stroked.elementCount(), 5);
  EXPECT_TRUE(stroked.elementAt(3).isMoveTo());
}

TEST(PaintIcon, EveryIconLeavesPixelsInsideItsBox) {
  for (int index = 0; index < win::kIconCount; ++index) {
    QImage image = blankImage(40, 40);
    {
      QPainter painter(&image);
      win::drawIcon(painter, index, 8, 8, 24, Qt::black);
    }
    // Pens reach a little past the box at joins; 2 pixels is the mitre's reach.
    const Ink ink = inkIn(image, QRect(6, 6, 28, 28));
    // 24 * 24 / 20 is 28, so an icon must touch more than about a twentieth of its box.
    EXPECT_GT(ink.count, 24 * 24 / 20) << index;
    EXPECT_TRUE(ink.inside) << index;
  }
}

TEST(PaintIcon, ScalesTheBoxAndPaintsOpaque) {
  QImage shell = blankImage(48, 48);
  QImage bevel = blankImage(48, 48);
  {
    QPainter painter(&shell);
    // The colour's alpha of 40 must be ignored: the wall is expected at 255. At 48 pixels a unit
    // is 2 pixels, so pixel (10, 20) is unit (5, 10).
    win::paintIcon(painter, 12, 0, 0, 48, QColor(10, 20, 30, 40));
  }
  {
    QPainter painter(&bevel);
    win::paintIcon(painter, 11, 0, 0, 48, QColor(10, 20, 30));
  }
  EXPECT_EQ(shell.pixel(10, 20), qRgba(10, 20, 30, 255)) << "left wall at units (5, 10)";
  EXPECT_EQ(qAlpha(shell.pixel(24, 20)), 0) << "hollow at units (12, 10)";
  EXPECT_EQ(qAlpha(bevel.pixel(40, 30)), 255) << "right edge at units (20, 15)";
  EXPECT_EQ(qAlpha(bevel.pixel(40, 33)), 0) << "flat cap: nothing past the end at units (20, 16)";
}

TEST(PaintIcon, LeavesThePainterAsItWas) {
  QImage image = blankImage(24, 24);
  QPainter painter(&image);
  painter.translate(3, 4);
  // Size 20 needs a scale other than 1, so a transform left behind would show beside the caller's
  // own translation.
  win::paintIcon(painter, 0, 0, 0, 20, Qt::red);
  EXPECT_EQ(painter.transform(), QTransform::fromTranslate(3, 4));
  EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
}

// A sheet of all icons for a person to look at.
TEST(PaintIcon, SavesASheetOfAllIcons) {
  const int size = 48;
  const int step = size + 12;
  // Each icon takes 48 pixels and a gap of 12; the extra 12 gives the last one a margin like the
  // first.
  QImage sheet(step * win::kIconCount + 12, step + 12, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  {
    QPainter painter(&sheet);
    for (int index = 0; index < win::kIconCount; ++index) {
      win::drawIcon(painter, index, 12 + index * step, 12, size, QColor(40, 40, 40));
    }
  }
  const std::string path = std::string(NV_BUILD_DIR) + "/icons.png";
  EXPECT_TRUE(sheet.save(QString::fromStdString(path), "PNG")) << path;
}

}  // namespace
