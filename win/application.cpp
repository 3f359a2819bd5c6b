#include "win/application.h"

#include "win/dialogs.h"

#include <QDialog>

#include <new>

namespace win {

namespace {

// The out-of-memory message is waiting to be shown or is on screen; memory
// running out again meanwhile adds nothing.
bool reporting = false;

// What the user is told when memory ran out during what they were doing.
const char* const notEnoughMemory = "There is not enough memory to finish this.";

// Cancels every open modal dialog, the top one first.
void cancelDialogs() {
  for (QWidget* widget = QApplication::activeModalWidget(); widget;) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (!dialog) return;
    dialog->reject();
    QWidget* next = QApplication::activeModalWidget();
    if (next == widget) return;
    widget = next;
  }
}

// Run from the event loop once the failed handler has unwound.
void endGestureAndReport() {
  struct Reported {
    ~Reported() { reporting = false; }
  } reported;
  cancelDialogs();
  messageBox(QMessageBox::Critical, "Norvale", notEnoughMemory);
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    // The dialogs and the message wait until this event is over: cancelling
    // a dialog in the middle of its own drawing is not safe.
    if (!reporting) {
      try {
        reporting = true;
        QMetaObject::invokeMethod(this, endGestureAndReport, Qt::QueuedConnection);
      } catch (const std::bad_alloc&) {
        // Not even the message could be put aside; the next failure tries again.
        reporting = false;
      }
    }
    return true;
  }
}

}  // namespace win
