// The status bar: the editor's status message (red) or the active tool's
// prompt (grey) on the left, the tool's value label and the value box on the
// right.
#pragma once

class QWidget;

namespace win {

// The "NorvaleStatus" panel inside `parent` with the value box in it
// (App::valueBox), 10 x 10 until laid out.
QWidget* createStatusBar(QWidget* parent);

// Repaints the status bar and, unless the user is typing in the value box,
// shows the typed text or else the active tool's live value in it.
void refreshStatusBar();

}  // namespace win
