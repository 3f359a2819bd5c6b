#include "win/application.h"

#include "editor/editor.h"
#include "win/app.h"
#include "win/dialogs.h"
#include "win/view_window.h"

#include <QDialog>
#include <QTimer>

#include <new>

namespace win {

namespace {

// Where the out-of-memory report stands. Memory running out in an event
// owes the user one message, shown once the failed event is over; failures
// that come while it waits or is on screen add nothing, so a shortage is
// told once. When memory is too short for the message box itself, the
// message is tried again a little later: that failure is not the user's,
// so it ends nothing and cancels no dialog the user opens meanwhile.
bool owed = false;             // the message is still to be shown
bool queued = false;           // the report waits in the event queue
bool retrying = false;         // a later try of the message is set
bool showing = false;          // the message box is being made or on screen
bool dialogsToCancel = false;  // an event failed since the dialogs were cancelled

constexpr int kRetryMilliseconds = 500;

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

void retryReport();

// Ends what the failed events left open, then shows the message when it is
// still owed. Memory running out here again is caught here: the report
// never fails as an event, which would queue it again at once.
void report() {
  if (dialogsToCancel) {
    dialogsToCancel = false;
    try {
      cancelDialogs();
    } catch (const std::bad_alloc&) {
    }
  }
  // The tool's preview from before the failure goes.
  try {
    if (App::editor) App::editor->refresh();
  } catch (const std::bad_alloc&) {
  }
  if (!owed || showing) return;
  struct Showing {
    Showing() { showing = true; }
    ~Showing() { showing = false; }
  } shown;
  try {
    messageBox(QMessageBox::Critical, "Norvale", notEnoughMemory);
    owed = false;
  } catch (const std::bad_alloc&) {
    retryReport();
  }
}

// Puts the report in the event queue. When not even that can be done, the
// next event tries again.
void queueReport() {
  if (queued) return;
  try {
    QMetaObject::invokeMethod(
        qApp,
        [] {
          queued = false;
          report();
        },
        Qt::QueuedConnection);
    queued = true;
  } catch (const std::bad_alloc&) {
  }
}

void retryReport() {
  if (retrying) return;
  try {
    QTimer::singleShot(kRetryMilliseconds, qApp, [] {
      retrying = false;
      report();
    });
    retrying = true;
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  // A report that could be neither queued nor set for later goes with the
  // next event.
  if (owed && !queued && !retrying && !showing) queueReport();
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    // The exception may have crossed Qt's frames, which restore nothing on
    // the way: the gesture ends here, so that the next event (the button's
    // release, say) finds the view and the tool at rest and changes nothing.
    try {
      abandonViewGesture();
    } catch (const std::bad_alloc&) {
    }
    // The dialogs and the message wait until this event is over: cancelling
    // a dialog in the middle of its own drawing is not safe. While the
    // message is on screen, it already says all there is.
    if (!showing) {
      owed = true;
      dialogsToCancel = true;
      queueReport();
    }
    return true;
  }
}

}  // namespace win
