/*
 * Drives the main window with key presses, menu signals, drops and close requests, and checks what
 * reaches the editor, the actions, the panes and the pixels. Tests call start() before they use
 * the window, its panes or the editor, and set a scale override ahead of it when the window must
 * be built at that scale. File and message requests are collected in fileRequests and messages,
 * while chosenPath and answer hold the replies. Commands are known by number: 100 to 122 for menu
 * commands and 200 plus the index for tools.
 */
#include "shell_fixture.h"

#include "win/commands.h"
#include "win/feature_form.h"
#include "win/main_window.h"
#include "win/menus.h"
#include "win/program_icon.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QImage>
#include <QMimeData>
#include <QDropEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

using wintest::ShellTest;

// Every menu as its title and entry texts, separators as "-".
std::vector<QStringList> menuTexts() {
  std::vector<QStringList> menus;
  for (QAction* top : win::App::mainWindow->menuBar()->actions()) {
    QStringList texts{top->text()};
    // Needs a menu under each title of the bar. The text is taken raw, with its & marks and the
    // tab before the chord, so a changed mnemonic fails too.
    for (QAction* item : top->menu()->actions()) texts << (item->isSeparator() ? "-" : item->text());
    menus.push_back(texts);
  }
  return menus;
}

QMenu* menuTitled(const QString& title) {
  for (QAction* top : win::App::mainWindow->menuBar()->actions())
    if (top->text() == title) return top->menu();
  // Callers assert on the result before using it, so a renamed menu fails the test instead of
  // crashing it.
  return nullptr;
}

// Whether anything is drawn in the check column of the menu's entry: the
// square at the left of its row, compared with the row's background.
bool hasMark(QMenu& menu, const QImage& picture, QAction* entry) {
  const QRect row = menu.actionGeometry(entry);
  // Sampled in each row anew, so a highlighted row is compared with its own colour and not with
  // that of the others.
  const QColor background = picture.pixelColor(row.left() + 2, row.top() + 1);
  // Scans about as many columns as the row is high, which keeps the entry's text out. A difference
  // of more than 30 of 255 grey levels counts as a mark, so slight shading does not.
  for (int y = row.top() + 1; y < row.bottom(); ++y)
    for (int x = row.left() + 2; x < row.left() + row.height(); ++x)
      if (std::abs(qGray(picture.pixel(x, y)) - qGray(background.rgb())) > 30) return true;
  return false;
}

// The menu as it shows on opening.
QImage openedMenu(QMenu& menu) {
  // popup returns at once, where exec would block, and it emits aboutToShow, so the handlers that
  // tick entries have run before the picture is taken.
  menu.popup(QPoint(10, 10));
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu, wintest::kPatience));
  QImage picture = menu.grab().toImage();
  menu.hide();
  return picture;
}

TEST_F(ShellTest, MenuBarHasTheExactEntriesAndSeparators) {
  start();
  // The chords here are only text after a tab. Whether a key really is an action's shortcut is a
  // separate matter, checked in the next test.
  const std::vector<QStringList> expected = {
      {"&File", "&New\tCtrl+N", "&Open\u2026\tCtrl+O", "-", "&Save\tCtrl+S",
       "Save &As\u2026\tCtrl+Shift+S", "-", "Export &3MF\u2026\tCtrl+E",
       "Export ST&L\u2026\tCtrl+Shift+E", "-", "E&xit"},
      {"&Edit", "&Undo\tCtrl+Z", "&Redo\tCtrl+Y", "-", "&Hide\tCtrl+Shift+H",
       "&Isolate\tCtrl+Shift+I", "U&nhide All\tCtrl+Shift+U"},
      {"&Camera", "&Iso\tCtrl+1", "&Top\tCtrl+2", "&Front\tCtrl+3", "&Right\tCtrl+4",
       "&Back\tCtrl+5", "&Left\tCtrl+6", "B&ottom\tCtrl+7", "-",
       "&Parallel Projection\tCtrl+Shift+P", "&Zoom Extents\tShift+Z"},
      {"&Tools", "Select\tSpace", "Eraser\tE", "-", "Line\tL", "Arc\tA", "Rectangle\tR",
       "Circle\tC", "-", "Push/Pull\tP", "Move\tM", "Rotate\tQ", "Tape Measure\tT", "-",
       "Fillet\tU", "Bevel\tV", "Shell\tW", "Loft\tJ", "-", "Orbit\tO", "Pan\tH", "Zoom\tZ",
       "-", "Check &Fit\tCtrl+Shift+F"},
      {"&Help", "Check for &Updates\u2026", "&About Norvale"},
  };
  EXPECT_EQ(menuTexts(), expected);
}

TEST_F(ShellTest, EachOfThe21ChordsIsTheShortcutOfItsCommand) {
  start();
  // A multimap because redo, 108, has two chords. Equal keys keep their insertion order and the
  // comparison respects it, so Ctrl+Y must also come first in the action's list. The single
  // letters and Shift+Z shown in the menus must not appear here: they are no QAction shortcuts.
  const std::multimap<int, QString> chords = {
      {100, "Ctrl+N"}, {101, "Ctrl+O"}, {102, "Ctrl+S"}, {103, "Ctrl+Shift+S"},
      {104, "Ctrl+E"}, {105, "Ctrl+Shift+E"}, {107, "Ctrl+Z"}, {108, "Ctrl+Y"},
      {108, "Ctrl+Shift+Z"}, {109, "Ctrl+1"}, {110, "Ctrl+2"}, {111, "Ctrl+3"},
      {112, "Ctrl+4"}, {113, "Ctrl+5"}, {114, "Ctrl+6"}, {115, "Ctrl+7"},
      {116, "Ctrl+Shift+P"}, {119, "Ctrl+Shift+H"}, {120, "Ctrl+Shift+I"},
      {121, "Ctrl+Shift+U"}, {122, "Ctrl+Shift+F"},
  };
  std::multimap<int, QString> found;
  for (QAction* top : win::App::mainWindow->menuBar()->actions())
    for (QAction* item : top->menu()->actions())
      for (const QKeySequence& key : item->shortcuts())
        found.emplace(item->data().toInt(), key.toString(QKeySequence::PortableText));
  EXPECT_EQ(found, chords);
}

TEST_F(ShellTest, ChordsInTheViewReachTheirCommands) {
  start();
  win::App::view->setFocus();
  // Ctrl+Shift+P: parallel projection on; Ctrl+2: the top view.
  QTest::keyClick(win::App::view, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(editor->view.ortho);
  QTest::keyClick(win::App::view, Qt::Key_2, Qt::ControlModifier);
  // Just under a quarter turn, which is 1.5708, so the top view does not look exactly straight
  // down.
  EXPECT_DOUBLE_EQ(editor->view.elevation, 1.5699);
  // Ctrl+Z with an empty undo stack still reaches the editor (which beeps):
  // commit a step and undo it.
  nvtest::rectangleSketch(*editor);
  // The order matters: pushUndo keeps the model with its one step, the deletion empties it, Ctrl+Z
  // brings the step back and Ctrl+Shift+Z removes it again.
  editor->pushUndo();
  editor->model.deleteFeature(1);
  QTest::keyClick(win::App::view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(editor->model.features.size(), 1u);
  QTest::keyClick(win::App::view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(editor->model.features.empty());
}

TEST_F(ShellTest, ValueBoxKeepsEditingChordsAndPassesTheOthers) {
  start();
  auto* box = new QLineEdit(win::App::statusBar);
  // From here the application's value box is this line edit; the status bar is its parent and
  // deletes it.
  win::App::valueBox = box;
  box->setGeometry(10, 2, 150, 22);
  box->show();
  box->setFocus();
  QTest::keyClicks(box, "12");
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(box->text(), "");
  // The cut text comes back, so Ctrl+Z was handled by the box's own undo and not by the editor's.
  QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(box->text(), "12");
  EXPECT_FALSE(editor->view.ortho);

  chosenPath.clear();
  QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);  // Save: asks for a path
  ASSERT_EQ(fileRequests.size(), 1u);
  EXPECT_TRUE(fileRequests[0].save);
  QTest::keyClick(box, Qt::Key_E, Qt::ControlModifier);  // Export 3MF: nothing to export
  EXPECT_FALSE(editor->message.empty());
  // Neither chord may leave a trace in the box, whose text is still the restored 12.
  EXPECT_EQ(box->text(), "12");
}

TEST_F(ShellTest, MenusGreyAndTickAsTheyOpen) {
  start();
  QMenu* edit = menuTitled("&Edit");
  QMenu* tools = menuTitled("&Tools");
  QMenu* camera = menuTitled("&Camera");
  ASSERT_TRUE(edit && tools && camera);
  // Emitting the signal runs the refresh without opening a menu. In a new document there is
  // nothing to undo, redo, hide, isolate or unhide, so all five are grey.
  emit edit->aboutToShow();
  for (int id : {107, 108, 119, 120, 121})
    EXPECT_FALSE(win::commandAction(id)->isEnabled()) << id;
  // Closing must enable the entries again, because a disabled QAction does not fire its shortcut:
  // an entry left grey would block its chord after the model has changed.
  emit edit->aboutToHide();
  EXPECT_TRUE(win::commandAction(107)->isEnabled());

  nvtest::box(*editor);
  editor->pushUndo();
  // A selected body serves hide and isolate, a hidden sketch serves unhide, and the undo step
  // serves undo. Nothing has been undone yet, so redo stays grey.
  editor->selection.push_back({nv::SelectionItem::kBody, 2, false, 0});
  editor->hiddenSketches.insert(1);
  emit edit->aboutToShow();
  for (int id : {107, 119, 120, 121}) EXPECT_TRUE(win::commandAction(id)->isEnabled()) << id;
  EXPECT_FALSE(win::commandAction(108)->isEnabled());

  // Hidden ids of steps that no longer exist do not count.
  editor->hiddenSketches = {99};
  emit edit->aboutToShow();
  EXPECT_FALSE(win::commandAction(121)->isEnabled());

  editor->setTool(6);
  emit tools->aboutToShow();
  // Tool n is command 200 + n. Walking through all of them shows that the tick sits on tool 6 and
  // on no other.
  for (int i = 0; i < nv::kToolCount; ++i)
    EXPECT_EQ(win::commandAction(200 + i)->isChecked(), i == 6) << i;
  editor->view.ortho = true;
  emit camera->aboutToShow();
  EXPECT_TRUE(win::commandAction(116)->isChecked());
}

TEST_F(ShellTest, ToolsAndCameraMenusMarkOnlyTheCheckedEntry) {
  start();
  QMenu* tools = menuTitled("&Tools");
  QMenu* camera = menuTitled("&Camera");
  ASSERT_TRUE(tools && camera);
  editor->setTool(6);
  // The picture is taken after setTool, since the ticks are brought up to date as the menu opens.
  const QImage toolsPicture = openedMenu(*tools);
  for (int i = 0; i < nv::kToolCount; ++i)
    EXPECT_EQ(hasMark(*tools, toolsPicture, win::commandAction(200 + i)), i == 6) << "tool " << i;
  // Check Fit, 122, shares the menu with the tools but is no tool, so it never carries a mark.
  EXPECT_FALSE(hasMark(*tools, toolsPicture, win::commandAction(122)));

  // The pass with false shows that an unticked entry is drawn without a mark; the pass with true
  // puts one on 116 alone. The menu is opened afresh for each.
  for (bool ortho : {false, true}) {
    editor->view.ortho = ortho;
    const QImage cameraPicture = openedMenu(*camera);
    for (int id = 109; id <= 117; ++id)
      EXPECT_EQ(hasMark(*camera, cameraPicture, win::commandAction(id)), ortho && id == 116)
          << "camera entry " << id << (ortho ? " in parallel projection" : "");
  }
}

TEST_F(ShellTest, ToolsAndStandardViewsFromTheMenu) {
  start();
  // Goes through the action, as a click in the menu would, while the later calls hand the number
  // straight to win::onCommand.
  win::commandAction(202)->trigger();
  EXPECT_EQ(editor->activeIndex, 2);
  win::onCommand(112);
  EXPECT_DOUBLE_EQ(editor->view.azimuth, 0);
  EXPECT_DOUBLE_EQ(editor->view.elevation, 0);
  win::onCommand(115);
  // The mirror image of the top view's 1.5699.
  EXPECT_DOUBLE_EQ(editor->view.elevation, -1.5699);
  win::onCommand(118);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "About Norvale");
  EXPECT_EQ(messages[0].icon, QMessageBox::Information);
  // Splitting at line breaks counts the blank line too, so six parts mean five breaks.
  EXPECT_EQ(messages[0].text.split('\n').size(), 6);
  EXPECT_TRUE(messages[0].text.startsWith("Norvale 0.3.2\n\nSolid modeling: Open CASCADE"));
}

TEST_F(ShellTest, PanesAreLaidOutFromTheTopAtScaleOneAndOneAndAHalf) {
  start();
  struct Case {
    float scale;
    QRect toolbar, view, timeline, status;
  };
  // A client area of 1000 x 700.
  const Case cases[] = {
      {1.0f, {0, 0, 1000, 40}, {0, 41, 1000, 593}, {0, 635, 1000, 36}, {0, 672, 1000, 28}},
      {1.5f, {0, 0, 1000, 60}, {0, 62, 1000, 538}, {0, 602, 1000, 54}, {0, 658, 1000, 42}},
  };
  for (const Case& c : cases) {
    win::setDpiScaleOverride(c.scale);
    win::App::mainWindow->setMinimumSize(0, 0);
    win::App::mainWindow->centralWidget()->resize(1000, 700);
    win::layoutMainWindow();
    EXPECT_EQ(win::App::toolbar->geometry(), c.toolbar) << c.scale;
    EXPECT_EQ(win::App::view->geometry(), c.view) << c.scale;
    EXPECT_EQ(win::App::timeline->geometry(), c.timeline) << c.scale;
    EXPECT_EQ(win::App::statusBar->geometry(), c.status) << c.scale;
  }
  // Too short: the view keeps one pixel.
  win::setDpiScaleOverride(1);
  // The bars and gaps alone need 107 pixels, so the view's share of 50 would be negative without
  // the lower bound.
  win::App::mainWindow->centralWidget()->resize(1000, 50);
  win::layoutMainWindow();
  EXPECT_EQ(win::App::view->height(), 1);
}

TEST_F(ShellTest, WindowKeepsItsMinimumSizeAndNamedPanes) {
  // Set before start() so that the window, its minimum size and its fonts are made at this scale.
  win::setDpiScaleOverride(1.5f);
  start();
  EXPECT_EQ(win::App::mainWindow->minimumSize(), QSize(1080, 720));
  // Asks for less than the minimum: the window must stop at 1080 by 720 instead of following.
  win::App::mainWindow->resize(100, 100);
  EXPECT_EQ(win::App::mainWindow->size(), QSize(1080, 720));
  EXPECT_EQ(win::App::mainWindow->objectName(), "NorvaleMain");
  EXPECT_EQ(win::App::toolbar->objectName(), "NorvaleToolbar");
  EXPECT_EQ(win::App::view->objectName(), "NorvaleView");
  EXPECT_EQ(win::App::timeline->objectName(), "NorvaleTimeline");
  EXPECT_EQ(win::App::statusBar->objectName(), "NorvaleStatus");
  EXPECT_EQ(win::App::font.pixelSize(), 18);
  EXPECT_EQ(win::App::boldFont.pixelSize(), 20);
  EXPECT_TRUE(win::App::boldFont.bold());
}

TEST_F(ShellTest, DroppingTwoFilesOpensTheFirst) {
  start();
  const QString first = writeModelFile("first.norvale");
  const QString second = writeModelFile("second.norvale");
  QMimeData data;
  // The events only point at this object, so it has to outlive them.
  data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(win::App::mainWindow, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(win::App::mainWindow, &drop);
  // The file need not be open when sendEvent returns, so the test waits for the title before it
  // looks at the model.
  EXPECT_TRUE(QTest::qWaitFor([this] { return title() == "first - Norvale"; }, wintest::kPatience)) << title().toStdString();
  EXPECT_EQ(editor->model.features.size(), 4u);
  // An address that is no local file is passed over, even when it comes first.
  EXPECT_EQ(win::firstDroppedFile({QUrl("https://example.org/a.norvale"), QUrl::fromLocalFile(second)}),
            second);
}

// Drags `urls` onto `target` as a file manager does (offering the addresses
// as text too): enter, move and drop at its centre, each event delivered
// to the target itself. True when the drop was taken.
bool dropOnto(QWidget* target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  // A line edit takes dropped text by itself. With the address offered as text, a value box that
  // handled the drop its own way would insert it, which the "file:" check in the caller would
  // find.
  data.setText(urls.first().toString());
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A widget that refuses the enter event gets no move or drop, as in a real drag.
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

TEST_F(ShellTest, AFileDroppedOnAnyPaneOpens) {
  start();
  const std::pair<const char*, QWidget*> panes[] = {
      {"value box", win::App::valueBox}, {"view", win::App::view},         {"toolbar", win::App::toolbar},
      {"timeline", win::App::timeline},  {"status bar", win::App::statusBar},
  };
  for (const auto& [name, pane] : panes) {
    // Each pane gets a file of its own name; with a single file the title left by the previous
    // pane would satisfy the wait.
    const QString stem = QString("dropped on %1").arg(name);
    const QString path = writeModelFile(stem + ".norvale");
    EXPECT_TRUE(dropOnto(pane, {QUrl::fromLocalFile(path)})) << name;
    EXPECT_TRUE(QTest::qWaitFor([&] { return title() == stem + " - Norvale"; }, wintest::kPatience))
        << name << ": " << title().toStdString();
  }
  EXPECT_FALSE(win::App::valueBox->text().contains("file:")) << win::App::valueBox->text().toStdString();
}

TEST_F(ShellTest, StepFormFieldsTakeNoDrops) {
  start();
  nvtest::box(*editor);
  win::openFeatureForm(2, QRect(100, 300, 60, 24));
  ASSERT_FALSE(win::formFields.empty());
  QLineEdit* field = win::formFields.front();
  const QString before = field->text();
  // False means that the enter or the drop was refused. The text is compared as well, so a field
  // that refused the file but took the address would still fail.
  EXPECT_FALSE(dropOnto(field, {QUrl::fromLocalFile(writeModelFile("part.norvale"))}));
  EXPECT_EQ(field->text().toStdString(), before.toStdString());
}

TEST_F(ShellTest, WindowIconIsTheProgramIcon) {
  start();
  // Both sides are brought to one format because QImage treats pictures of different formats as
  // unequal.
  const QImage icon = win::App::mainWindow->windowIcon().pixmap(48).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(icon, win::programIconImage(48).convertToFormat(QImage::Format_ARGB32));
  // data/norvale.svg: a blue tile with rounded corners, a white cube on it.
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "corner";
  EXPECT_EQ(icon.pixelColor(4, 24), QColor(0x3d, 0x6f, 0xb8)) << "tile";
  EXPECT_EQ(icon.pixelColor(24, 9), QColor(Qt::white)) << "cube's top edge";
  EXPECT_EQ(icon.pixelColor(24, 16), QColor(0x3d, 0x6f, 0xb8)) << "cube's top face";
  for (int size : {16, 32, 256}) EXPECT_EQ(win::programIconImage(size).size(), QSize(size, size));
}

TEST_F(ShellTest, ClosingAsksToSaveAChangedModel) {
  start();
  nvtest::box(*editor);
  // Set by hand, since the question about saving depends on this flag.
  editor->dirty = true;
  answer = QMessageBox::Cancel;
  // close() returns false when the window refuses to close, which is what Cancel must cause. The
  // model stays changed, and No then lets the window go.
  EXPECT_FALSE(win::App::mainWindow->close());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Save changes to Untitled?");
  EXPECT_EQ(messages[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  answer = QMessageBox::No;
  EXPECT_TRUE(win::App::mainWindow->close());
}

}  // namespace
