/*
 * Builds, places and runs the window that edits one step. openFeatureForm copies the step's
 * description from the editor into the shared form variables, and FormWindow::build turns it into
 * controls and records them there. Applying, suppressing and deleting first ask the editor for the
 * step again through formStillFitsStep, and beep when it no longer matches. closeFeatureForm
 * clears App::form and the shared variables before the window itself goes, so a check still queued
 * by the old window finds nothing to close.
 */
#include "win/feature_form.h"

#include "editor/editor.h"
#include "model/feature.h"
#include "model/number_text.h"
#include "win/app.h"
#include "win/dpi.h"
#include "win/panel.h"
#include "win/text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace win {

int formStepId = 0;
nv::FormSpec formSpec;
std::vector<QLineEdit*> formFields;
QComboBox* formResultBox = nullptr;
QCheckBox* formSuppressBox = nullptr;

namespace {

// The form's sizes in logical pixels.
constexpr int kMargin = 14;
constexpr int kRow = 24;
constexpr int kGap = 8;
constexpr int kLabelWidth = 150;
constexpr int kFieldWidth = 90;
constexpr int kColumnGap = 12;
constexpr int kButtonWidth = 80;
// The thin border around the form, in device pixels.
constexpr int kBorder = 1;

// Only forgets the controls: they are children of the FormWindow and are deleted with it.
void resetFormState() {
  formStepId = 0;
  formSpec = {};
  formFields.clear();
  formResultBox = nullptr;
  formSuppressBox = nullptr;
}

// The step still is the one the form was made for: the same kind and, for a
// sketch, the same drawn items.
bool formStillFitsStep() {
  if (!App::editor) return false;
  // An empty title means there is no such step. Row values are not compared, so a number changed
  // elsewhere does not make the form stale, while a different set of itemIds does.
  const nv::FormSpec now = App::editor->form(formStepId);
  return !now.title.empty() && now.kind == formSpec.kind && now.itemIds == formSpec.itemIds;
}

// A popup window of the form's own (a combo list, a field's context menu).
bool ownPopupOpen(const QWidget& form) {
  // Climbs from the active popup through its parents, so a popup opened by a control inside the
  // form counts, and one belonging to another window does not.
  for (QWidget* w = QApplication::activePopupWidget(); w; w = w->parentWidget())
    if (w == &form) return true;
  return false;
}

void toggleSuppressFromForm() {
  if (!formStillFitsStep()) {
    App::host.beep();
    // The click has already flipped the box, so this flips it back. setChecked does not emit
    // clicked, so the handler is not entered again.
    formSuppressBox->setChecked(!formSuppressBox->isChecked());
    return;
  }
  App::editor->toggleSuppressed(formStepId);
}

// The form goes first, so nothing of it is left for the changed history.
void deleteFromForm() {
  // Closing the form resets formStepId and formSpec, so the id and the result of the check must be
  // taken first.
  const int id = formStepId;
  const bool fits = formStillFitsStep();
  closeFeatureForm();
  if (!fits) {
    App::host.beep();
    return;
  }
  App::editor->deleteStep(id);
}

class FormWindow : public QFrame {
 public:
  explicit FormWindow(QWidget* owner) : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName("NorvaleForm");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(kBorder);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, windowColour());
    colours.setColor(QPalette::WindowText, windowTextColour());
    setPalette(colours);
    setAutoFillBackground(true);
  }

  // Builds the controls of formSpec; the client size it needs.
  QSize build() {
    const int m = scaled(kMargin);
    const int r = scaled(kRow);
    const int g = scaled(kGap);
    const int labelWidth = scaled(kLabelWidth);
    const int fieldWidth = scaled(kFieldWidth);
    const int fieldLeft = m + labelWidth + scaled(kColumnGap);
    // At scale 1 this is 2 * 14 + 150 + 12 + 90 = 280, and the span between the margins, wide, is
    // 252.
    const int width = 2 * m + labelWidth + scaled(kColumnGap) + fieldWidth;
    const int wide = labelWidth + scaled(kColumnGap) + fieldWidth;

    auto* title = addLabel(formSpec.title, m, scaled(12), wide, r);
    title->setFont(App::boldFont);
    int y = scaled(12) + r + g;
    for (const nv::FormRow& row : formSpec.rows) {
      addLabel(row.label, m, y, labelWidth, r);
      if (row.editable) {
        auto* field = new QLineEdit(widen(row.value), this);
        field->setFont(App::font);
        // A dropped file would be typed in as its address.
        field->setAcceptDrops(false);
        place(*field, fieldLeft, y, fieldWidth, r);
        // applyFeatureForm reads the texts in this order, so fields must be added in row order.
        formFields.push_back(field);
      } else if (!row.value.empty()) {
        addLabel(row.value, fieldLeft, y, fieldWidth, r);
      }
      y += r + g;
    }
    if (formSpec.hasResult) {
      addLabel("Result", m, y, labelWidth, r);
      formResultBox = new QComboBox(this);
      formResultBox->setFont(App::font);
      for (int op = 0; op <= 3; ++op) formResultBox->addItem(widen(nv::opName(op)));
      // The entries and the index are set before the signal is connected below; otherwise building
      // the form would already apply it.
      formResultBox->setCurrentIndex(std::clamp(formSpec.result, 0, 3));
      // Wider than a field by the list's arrow, yet kept inside the form.
      const int comboWidth = std::min(fieldWidth + scaled(20), width - scaled(4) - fieldLeft);
      // At scale 1 fieldLeft is 176, so the width is the smaller of 90 + 20 and 280 - 4 - 176,
      // which is 100.
      place(*formResultBox, fieldLeft, y, comboWidth, r);
      QObject::connect(formResultBox, &QComboBox::currentIndexChanged, this, [] { applyFeatureForm(); });
      y += r + g;
    }
    if (!formSpec.note.empty()) {
      QLabel* note = addLabel(formSpec.note, m, y, wide, 2 * r);
      note->setWordWrap(true);
      note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      QPalette red = note->palette();
      red.setColor(QPalette::WindowText, kErrorRed);
      note->setPalette(red);
      y += 2 * r + g;
    }
    formSuppressBox = new QCheckBox("Suppress", this);
    formSuppressBox->setFont(App::font);
    formSuppressBox->setChecked(formSpec.suppressed);
    place(*formSuppressBox, m, y, labelWidth, r);
    QObject::connect(formSuppressBox, &QCheckBox::clicked, this, [] { toggleSuppressFromForm(); });
    auto* remove = new QPushButton("Delete", this);
    remove->setFont(App::font);
    remove->setAutoDefault(false);
    place(*remove, width - m - scaled(kButtonWidth), y, scaled(kButtonWidth), r);
    QObject::connect(remove, &QPushButton::clicked, this, [] { deleteFromForm(); });
    return QSize(width, y + r + scaled(12));
  }

 protected:
  // A line edit passes Return and Escape on to its parent, so both keys also work while a field
  // has the focus.
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        applyFeatureForm();
        return;
      case Qt::Key_Escape:
        closeFeatureForm();
        return;
      default:
        QFrame::keyPressEvent(event);
    }
  }

  // Turning to another window closes the form, but its own combo list or
  // context menu taking the activation does not: the check waits until the
  // activation has settled and again when such a popup has gone.
  void changeEvent(QEvent* event) override {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) closeLater();
  }

  // Watches the popup that closeIfLeft found open. The filter is removed at the first hide, so a
  // popup that is shown again does not keep queuing checks.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      watched->removeEventFilter(this);
      closeLater();
    }
    return QFrame::eventFilter(watched, event);
  }

 private:
  void closeLater() {
    // With the form as context object, Qt drops the call if the form is destroyed before the timer
    // fires.
    QTimer::singleShot(0, this, [this] { closeIfLeft(); });
  }

  void closeIfLeft() {
    // A closed form lives on until its deferred deletion; without the first test its late check
    // could close the form opened after it.
    if (App::form != this || isActiveWindow()) return;
    if (ownPopupOpen(*this)) {
      QApplication::activePopupWidget()->installEventFilter(this);
      return;
    }
    closeFeatureForm();
  }

  QLabel* addLabel(const std::string& text, int x, int y, int w, int h) {
    auto* label = new QLabel(widen(text), this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(App::font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    place(*label, x, y, w, h);
    return label;
  }

  void place(QWidget& control, int x, int y, int w, int h) {
    // Callers measure from inside the border; openFeatureForm adds the border on both sides to the
    // window's size.
    control.setGeometry(x + kBorder, y + kBorder, w, h);
  }
};

// Left at the chip (never left of 0), above it by 4 logical pixels, then
// kept inside the work area of the chip's screen.
QPoint formPosition(const QRect& anchor, QSize size) {
  int x = std::max(0, anchor.left());
  int top = anchor.top() - size.height() - scaled(4);
  // No screen contains the centre of a chip that lies off the desktop, hence the two fallbacks.
  QScreen* screen = QGuiApplication::screenAt(anchor.center());
  if (!screen && App::mainWindow) screen = App::mainWindow->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // With a work area from 0 to 1920 and a form 282 wide, an x of 1800 becomes 1638. The outer
    // min lets the right edge win if the form is wider than the area.
    x = std::min(area.x() + area.width() - size.width(), std::max(area.x(), x));
    top = std::max(area.y(), top);
  }
  return QPoint(x, top);
}

}  // namespace

void closeFeatureForm() {
  QWidget* form = App::form;
  if (!form) return;
  // Cleared before hide, because losing the activation queues a check that must no longer take
  // this window for the open form.
  App::form = nullptr;
  resetFormState();
  form->hide();
  // Deletion waits for the event loop, since this can be called from a key event or button signal
  // of the form itself.
  form->deleteLater();
}

void openFeatureForm(int stepId, const QRect& anchor) {
  closeFeatureForm();
  if (!App::editor || !App::mainWindow) return;
  formStepId = stepId;
  formSpec = App::editor->form(stepId);
  if (formSpec.title.empty()) {
    // The id and description were stored above, and must be empty again while no form is open.
    resetFormState();
    return;
  }
  auto* form = new FormWindow(App::mainWindow);
  App::form = form;
  const QSize client = form->build();
  const QSize size(client.width() + 2 * kBorder, client.height() + 2 * kBorder);
  form->setGeometry(QRect(formPosition(anchor, size), size));
  form->show();
  form->raise();
  form->activateWindow();
  if (!formFields.empty()) {
    formFields.front()->setFocus();
    formFields.front()->selectAll();
  }
}

void applyFeatureForm() {
  if (!App::form || !App::editor) return;
  if (!formStillFitsStep()) {
    App::host.beep();
    return;
  }
  // The texts go to applyForm together with the description kept since opening, whose editable
  // rows they match one for one.
  std::vector<std::string> texts;
  for (const QLineEdit* field : formFields) texts.push_back(narrow(field->text()));
  const int result = formResultBox ? formResultBox->currentIndex() : 0;
  if (!App::editor->applyForm(formStepId, formSpec, texts, result)) return;
  for (QLineEdit* field : formFields) {
    if (const std::optional<double> mm = nv::parseLength(narrow(field->text())))
      field->setText(widen(nv::formatNumber(*mm)));
  }
}

}  // namespace win
