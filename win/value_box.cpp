/*
 * Takes a typed value and hands it to the editor on Return. Leaving the box, by key or by mouse,
 * ends in refreshStatusBar, which puts the editor's text back and recolours the box.
 */
#include "win/value_box.h"

#include "editor/editor.h"
#include "win/app.h"
#include "win/panel.h"
#include "win/status_bar.h"
#include "win/text.h"
#include "win/view_window.h"

#include <QKeyEvent>

namespace win {

ValueBox::ValueBox(QWidget* parent) : QLineEdit(parent) {
  setObjectName("NorvaleValueBox");
  setFont(App::font);
  setFocusPolicy(Qt::StrongFocus);
  // Not a drop target: a file dropped here goes on to the main window, which
  // opens it, instead of being typed in as its address.
  setAcceptDrops(false);
  updateValueBoxColour(*this);
}

void updateValueBoxColour(QLineEdit& box) {
  const bool idle = !box.hasFocus() && (!App::editor || App::editor->typedText.empty());
  QPalette colours = box.palette();
  colours.setColor(QPalette::Text, idle ? greyTextColour() : windowTextColour());
  colours.setColor(QPalette::Base, windowColour());
  box.setPalette(colours);
}

void ValueBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Read before focusView: losing the focus runs focusOutEvent, whose refresh replaces the
      // typed text.
      const std::string typed = narrow(text());
      focusView();
      if (App::editor) App::editor->typedValue(typed);
      // The focus loss refreshed the box before the editor had the value, so it is refreshed
      // again.
      refreshStatusBar();
      return;
    }
    case Qt::Key_Escape:
      focusView();
      refreshStatusBar();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void ValueBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  updateValueBoxColour(*this);
}

void ValueBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  refreshStatusBar();
}

}  // namespace win
