// The program's application object when memory runs out inside an event.
#include "shell_fixture.h"
#include "win/application.h"
#include "win/document.h"

#include <QDialog>
#include <QMouseEvent>

#include <new>
#include <string>

namespace {

using wintest::ShellTest;

// Throws std::bad_alloc from its handler for each event of `kind` it gets.
class Failing : public QObject {
 public:
  static constexpr QEvent::Type kind = QEvent::User;
  bool event(QEvent* e) override {
    if (e->type() == kind) throw std::bad_alloc();
    return QObject::event(e);
  }
};

// Memory running out inside an event handler, posted or sent, reaches no
// further than the event: the open dialogs are cancelled, so what the user
// was asked for goes no further, and the out-of-memory message is shown,
// once for failures that come together.
TEST_F(ShellTest, MemoryRunningOutInAnEventEndsTheGestureWithAMessage) {
  ASSERT_NE(dynamic_cast<win::Application*>(qApp), nullptr);
  QDialog dialog;
  dialog.setModal(true);
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  Failing failing;
  QApplication::postEvent(&failing, new QEvent(Failing::kind));
  QApplication::postEvent(&failing, new QEvent(Failing::kind));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty() && !dialog.isVisible(); }, wintest::kPatience));
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
  EXPECT_EQ(messages[0].caption, "Norvale");
  EXPECT_EQ(messages[0].text, "There is not enough memory to finish this.");

  // Once the message has been seen, the next failure is told again.
  QEvent sent(Failing::kind);
  EXPECT_NO_THROW(QApplication::sendEvent(&failing, &sent));
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, wintest::kPatience));
  EXPECT_EQ(messages[1].text, messages[0].text);
}

// While memory stays short, the message box itself may not be made: the
// report is tried again later, without cancelling the dialogs the user opens
// meanwhile, and is shown once when memory is back.
TEST_F(ShellTest, AMessageShortOfMemoryIsShownOnceLaterAndCancelsNothingMore) {
  bool shortOfMemory = true;
  int tries = 0;
  win::dialogs().showMessage = [&](QMessageBox::Icon icon, const QString& caption, const QString& text,
                                   QMessageBox::StandardButtons buttons) {
    ++tries;
    if (shortOfMemory) throw std::bad_alloc();
    messages.push_back({icon, caption, text, buttons});
    return QMessageBox::Ok;
  };
  Failing failing;
  QApplication::postEvent(&failing, new QEvent(Failing::kind));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tries == 1; }, wintest::kPatience));

  // The user opens a dialog while memory is still short; the message fails
  // again behind it.
  QDialog dialog;
  dialog.setModal(true);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tries >= 3; }, wintest::kPatience));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(messages.empty());

  shortOfMemory = false;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, wintest::kPatience));
  EXPECT_EQ(messages[0].text, "There is not enough memory to finish this.");
  EXPECT_TRUE(dialog.isVisible());
  const int shownAt = tries;
  // Seen once, the shortage is over: a later failure of an event is told
  // again, by one report, and ends the dialog it may have reached.
  QApplication::postEvent(&failing, new QEvent(Failing::kind));
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, wintest::kPatience));
  EXPECT_EQ(tries, shownAt + 1);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A host whose redraw runs out of memory while memory is short: the refresh
// at the end of each drag step of a tool, once the tool has moved on.
struct ShortHost : win::WinHost {
  bool shortOfMemory = false;
  void redraw() override {
    if (shortOfMemory) throw std::bad_alloc();
    win::WinHost::redraw();
  }
};

// Memory running out during a drag of a tool in the view: the drag ends
// there, the release that follows changes nothing, the report comes once
// for it, and once memory is back the same drag makes its step, which a
// save writes.
TEST_F(ShellTest, MemoryRunningOutDuringADragEndsItAndLeavesTheDocumentAlone) {
  start();
  ShortHost host;
  struct Lent {
    nv::Editor& editor;
    ~Lent() { editor.host = &win::App::host; }
  } lent{*editor};
  editor->host = &host;
  nvtest::box(*editor);
  editor->model.nextId = 3;
  editor->view.zoomExtents();
  QCoreApplication::processEvents();
  const auto widgetPoint = [&](nv::V3 point) {
    nv::V2 at;
    EXPECT_TRUE(editor->view.project(point, at));
    const double scale = win::dpiScale();
    return QPoint(static_cast<int>(at.x * scale), win::App::view->height() - static_cast<int>(at.y * scale));
  };
  const auto send = [&](QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, point, win::App::view->mapToGlobal(point), button, held, Qt::NoModifier);
    QApplication::sendEvent(win::App::view, &event);
  };
  const QPoint top = widgetPoint({20, 15, 20});
  const auto drag = [&](bool shortDuring) {
    send(QEvent::MouseButtonPress, top, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, top + QPoint(0, -10), Qt::NoButton, Qt::LeftButton);
    host.shortOfMemory = shortDuring;
    send(QEvent::MouseMove, top + QPoint(0, -30), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, top + QPoint(0, -30), Qt::LeftButton, Qt::NoButton);
    host.shortOfMemory = false;
  };
  const std::string before = nv::saveModel(editor->model, {}, {});
  editor->dirty = false;
  const struct {
    int tool;
    const char* name;
  } tools[] = {{6, "Push/Pull"}, {4, "Rectangle"}, {7, "Move"}, {8, "Rotate"}, {2, "Line"}, {14, "Orbit"}};
  for (const auto& t : tools) {
    SCOPED_TRACE(t.name);
    editor->setTool(t.tool);
    const size_t reports = messages.size();
    drag(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == reports + 1; }, wintest::kPatience));
    EXPECT_EQ(messages.back().text, "There is not enough memory to finish this.");
    EXPECT_EQ(nv::saveModel(editor->model, {}, {}), before);
    EXPECT_TRUE(editor->undoStack.empty());
    EXPECT_FALSE(editor->dirty);
    EXPECT_FALSE(editor->activeTool->pressPoint);
    EXPECT_FALSE(editor->activeTool->dragged);
    // The window answers: the next move is a hover, and the switch back to
    // Select leaves nothing behind.
    send(QEvent::MouseMove, top + QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    editor->setTool(0);
    EXPECT_EQ(nv::saveModel(editor->model, {}, {}), before);
  }

  editor->setTool(6);
  drag(false);
  ASSERT_EQ(editor->model.features.size(), 3u);
  EXPECT_EQ(editor->model.features.back().kind, nv::kPushPull);
  chosenPath = folder.filePath("block.norvale");
  ASSERT_TRUE(win::saveDocument(false));
  int nextId = 0;
  std::vector<nv::Feature> saved;
  nv::loadModel(wintest::fileText(chosenPath), nextId, saved, nullptr, nullptr);
  EXPECT_EQ(saved, editor->model.features);
}

}  // namespace
