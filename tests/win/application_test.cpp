// The program's application object when memory runs out inside an event.
#include "shell_fixture.h"
#include "win/application.h"

#include <QDialog>

#include <new>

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

}  // namespace
