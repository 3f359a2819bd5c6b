// The value box in the status bar, where the user types a number for the
// active tool. Idle it shows the tool's live value in grey; while it has the
// focus nothing overwrites the user's text. It takes no drops: a file
// dropped on it reaches the main window, which opens it.
#pragma once

#include <QLineEdit>

namespace win {

class ValueBox : public QLineEdit {
 public:
  explicit ValueBox(QWidget* parent);

 protected:
  // Return hands the text to the editor; Escape gives up the typing. Both
  // send the focus back to the view.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  // Leaving the box restores the live value.
  void focusOutEvent(QFocusEvent* event) override;
};

// The box's text colour: grey while it is idle with nothing typed, the
// window text colour while the user types or a typed text is pending.
void updateValueBoxColour(QLineEdit& box);

}  // namespace win
