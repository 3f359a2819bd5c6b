#include "panels_fixture.h"

#include "win/toolbar.h"

#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using wintest::PanelsTest;

// The tooltip window Qt shows; null while none is shown.
QWidget* shownTooltip() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->inherits("QTipLabel") && widget->isVisible()) return widget;
  return nullptr;
}

TEST(TooltipText, WrapsAtSpacesSoNoLineIsWiderThanTheLimit) {
  const QFontMetrics metrics(QToolTip::font());
  const QString word = "segment";
  const int wordWidth = metrics.horizontalAdvance(word);
  const int spaced = metrics.horizontalAdvance(word + " " + word);
  struct Case {
    QString text;
    int width;
    QString wrapped;
  };
  const Case cases[] = {
      {"Click to edit", 400, "Click to edit"},
      {word + " " + word, spaced, word + " " + word},
      {word + " " + word, spaced - 1, word + "\n" + word},
      {word + " " + word + " " + word, spaced, word + " " + word + "\n" + word},
      // A word wider than the limit keeps a line of its own.
      {"a " + word + " b", wordWidth - 1, "a\n" + word + "\nb"},
      // Line breaks in the text stay.
      {word + "\n" + word, 400, word + "\n" + word},
  };
  for (const Case& c : cases)
    EXPECT_EQ(win::wrapTooltipText(c.text, metrics, c.width), c.wrapped) << c.text.toStdString();
}

TEST_F(PanelsTest, LongTimelineTooltipsWrapAt400Pixels) {
  startAt(1);
  addBox();
  addFailedFillet();
  const QString error =
      "The fillet of radius 50 cannot be built on the chosen edges, because the radius is larger "
      "than the faces next to the edges allow; choose a smaller radius or other edges and try again.";
  editor->model.errors[3] = win::narrow(error);
  win::refreshTimeline();
  const QString shown = tooltipAt(win::App::timeline, chipCentre(2));
  const QStringList lines = shown.split('\n');
  EXPECT_GE(lines.size(), 3);
  EXPECT_EQ(lines.join(' '), error);
  const QFontMetrics metrics(QToolTip::font());
  for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), win::kTooltipWidth) << line.toStdString();
  // The tooltip's window: the text and the label's small margins.
  const QWidget* tip = shownTooltip();
  ASSERT_TRUE(tip);
  EXPECT_LE(tip->width(), win::kTooltipWidth + 16);
}

TEST_F(PanelsTest, ToolbarTooltipsShowWhileTheWindowIsInactive) {
  startAt(1);
  // Another program's window has taken the activation.
  QApplication::setActiveWindow(nullptr);
  ASSERT_FALSE(win::App::mainWindow->isActiveWindow());
  // The mouse comes to rest on the Line button.
  QTest::mouseMove(win::App::toolbar, win::toolbarButtons[2].rect.center());
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, wintest::kPatience)) << "no tooltip";
  EXPECT_EQ(QToolTip::text(), "Line (L)");
}

}  // namespace
