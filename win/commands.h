// The main window's commands: menu entries, accelerators, tool choices and
// context-menu entries all arrive here by command id.
#pragma once

#include <QObject>

namespace win {

// 100..123 menu commands, 200 + tool index, 300 + entry of the last context
// menu; any other id does nothing.
void onCommand(int id);

// The application's rule for chords while a line edit has the focus: Ctrl
// (with or without Shift) and Z, Y, X, C, V or A act on the field; every
// other Ctrl chord goes to the accelerators, also those a line edit would
// otherwise claim for itself (such as Ctrl+E).
class AcceleratorRule : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace win
