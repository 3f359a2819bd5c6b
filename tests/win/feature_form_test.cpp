/*
 * Drives the pop-up form that edits one step of the model, checking where it opens, what it writes
 * and when it closes. The fixture begins with a box: chip 0 is step 1, a rectangle sketch, and
 * chip 1 is step 2, a distance of 20, so a chip's index is one less than its step's id. A test
 * opens the form by a chip click or openFeatureForm(), works its widgets through the globals in
 * win, then compares the model and the undo stack. Those globals follow the open form, so read
 * them again once another form has replaced it.
 */
#include "panels_fixture.h"

#include "win/feature_form.h"
#include "win/self_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using wintest::PanelsTest;

class FormTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    startAt(1);
    addBox();
  }

  // Clicks chip `index` and waits for its form to take the activation.
  void clickChip(size_t index) {
    QTest::mouseClick(win::App::timeline, Qt::LeftButton, {}, chipCentre(index));
    // ASSERT macros return from the enclosing function without a value, so this helper has to stay
    // void.
    ASSERT_NE(win::App::form, nullptr);
    QApplication::setActiveWindow(win::App::form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(win::App::form, wintest::kPatience));
  }

  // Chip rectangles are kept unscrolled: one at x 300 with the timeline scrolled by 120 is shown
  // at x 180. The result is in screen coordinates, the same as a top-level form's geometry().
  QRect chipOnScreen(size_t index) const {
    const QRect shown = win::timelineChips.at(index).rect.translated(-win::timelineScroll, 0);
    return QRect(win::App::timeline->mapToGlobal(shown.topLeft()), shown.size());
  }

  // Types `text` over the first field and presses Return.
  static void enterInFirstField(const QString& text) {
    QLineEdit* field = win::formFields.at(0);
    // Without the selection the keys would be inserted into the old value instead of replacing it.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }

  // Clicks the Suppress box's tick square: only the square and the label's
  // text take a click, and the box is wider than both.
  static void clickSuppress() {
    QCheckBox* box = win::formSuppressBox;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 4, box->height() / 2));
  }

  // Finds the button by its label, so a form must be open, and renaming the button makes this
  // return null.
  static QPushButton* deleteButton() {
    for (QPushButton* button : win::App::form->findChildren<QPushButton*>())
      if (button->text() == "Delete") return button;
    return nullptr;
  }

  // Runs what is queued, closed windows' deletion included.
  static void settle() {
    // Delivering one event can post another, hence several rounds. Deferred deletions are asked
    // for by type because processEvents() alone does not deliver them outside a running event
    // loop.
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // The step must exist, as the result of findFeature() is dereferenced unchecked; a test for a
  // deleted step calls findFeature() itself.
  const nv::Feature& step(int id) const { return *editor->model.findFeature(id); }
};

TEST_F(FormTest, OpensAboveItsChipWithTheFirstFieldSelected) {
  clickChip(1);
  QWidget* form = win::App::form;
  EXPECT_EQ(form->objectName(), "NorvaleForm");
  const QRect chip = chipOnScreen(1);
  EXPECT_EQ(form->geometry().left(), chip.left());
  // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge. With a
  // chip top at 700 the form's last row is 695, which leaves 4 free rows.
  EXPECT_EQ(form->geometry().bottom() + 1, chip.top() - 4);
  ASSERT_EQ(win::formFields.size(), 1u);
  QLineEdit* field = win::formFields[0];
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->text(), "20");
  EXPECT_EQ(field->selectedText(), "20");
  ASSERT_NE(win::formResultBox, nullptr);
  EXPECT_EQ(win::formResultBox->currentText(), "Automatic");
  // The sum is 282 pixels, so the list's last column may be at most 282 - 1 - 4 = 277.
  EXPECT_EQ(form->width(), 2 * 14 + 150 + 12 + 90 + 2);
  EXPECT_LE(win::formResultBox->geometry().right(), form->width() - 1 - 4) << "the list stays inside";
}

TEST_F(FormTest, StaysWithinTheWorkAreaOfItsScreen) {
  const QRect area = win::App::mainWindow->screen()->availableGeometry();
  // The anchor begins 40 pixels left of the work area and 5 below its top. Above it, less the gap
  // of 4, only one row is free, so the form has to be moved both right and down.
  win::openFeatureForm(2, QRect(area.left() - 40, area.top() + 5, 60, 24));
  ASSERT_NE(win::App::form, nullptr);
  EXPECT_EQ(win::App::form->geometry().topLeft(), area.topLeft());
  // Lined up with this anchor, a form 282 pixels wide would end 271 pixels past the last column,
  // so it has to shift left.
  win::openFeatureForm(2, QRect(area.right() - 10, area.top() + 600, 60, 24));
  ASSERT_NE(win::App::form, nullptr);
  EXPECT_EQ(win::App::form->geometry().right(), area.right());
}

TEST_F(FormTest, AppliedInchesShowAsMillimetres) {
  clickChip(1);
  enterInFirstField("1 in");
  EXPECT_DOUBLE_EQ(step(2).distance, 25.4);
  EXPECT_EQ(win::formFields.at(0)->text(), "25.4");
  EXPECT_NE(win::App::form, nullptr);
}

TEST_F(FormTest, BadNumberKeepsTheTextAndChangesNothing) {
  clickChip(1);
  const size_t undo = editor->undoStack.size();
  enterInFirstField("twelve");
  EXPECT_EQ(win::formFields.at(0)->text(), "twelve");
  EXPECT_DOUBLE_EQ(step(2).distance, 20);
  EXPECT_EQ(editor->undoStack.size(), undo);
  EXPECT_NE(win::App::form, nullptr);
}

TEST_F(FormTest, ResultAndSuppressApplyAtOnce) {
  clickChip(1);
  // A call to setCurrentIndex() emits the change signals but not activated(), so the form has to
  // listen to a change signal for this to reach the model.
  win::formResultBox->setCurrentIndex(2);
  EXPECT_EQ(step(2).op, nv::kJoin);
  clickSuppress();
  EXPECT_TRUE(step(2).suppressed);
  EXPECT_TRUE(win::formSuppressBox->isChecked());
  EXPECT_NE(win::App::form, nullptr);
}

TEST_F(FormTest, EscapeCloses) {
  clickChip(1);
  QTest::keyClick(win::formFields.at(0), Qt::Key_Escape);
  EXPECT_EQ(win::App::form, nullptr);
  EXPECT_DOUBLE_EQ(step(2).distance, 20);
}

TEST_F(FormTest, DeleteClosesTheFormThenDeletesTheStep) {
  clickChip(1);
  // Starting from true makes the test fail as well when onChange is never called.
  bool formOpenAtChange = true;
  const std::function<void()> previous = editor->model.onChange;
  editor->model.onChange = [&] {
    formOpenAtChange = win::App::form != nullptr;
    // The callback that was there before still runs, so the rest of the program hears of the
    // change as usual.
    previous();
  };
  QTest::mouseClick(deleteButton(), Qt::LeftButton);
  EXPECT_EQ(editor->model.findFeature(2), nullptr);
  EXPECT_FALSE(formOpenAtChange);
  EXPECT_EQ(win::App::form, nullptr);
}

TEST_F(FormTest, AnotherChipReplacesTheForm) {
  clickChip(1);
  // QPointer turns null when its widget is destroyed, which lets the test see the old form's
  // deletion without touching freed memory.
  QPointer<QWidget> first = win::App::form;
  clickChip(0);
  EXPECT_NE(win::App::form, first.data());
  EXPECT_EQ(win::formStepId, 1);
  settle();
  EXPECT_TRUE(first.isNull());
  // Checked after the first form is destroyed, so its destruction must not clear the field list
  // that now belongs to the second.
  EXPECT_EQ(win::formFields.size(), 2u) << "the rectangle's width and height";
}

TEST_F(FormTest, FailedStepShowsItsErrorAboveSuppress) {
  addFailedFillet();
  win::openFeatureForm(3, chipOnScreen(2));
  ASSERT_NE(win::App::form, nullptr);
  const QString error = win::widen(editor->model.errors.at(3));
  QLabel* note = nullptr;
  for (QLabel* label : win::App::form->findChildren<QLabel*>())
    if (label->text() == error) note = label;
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->height(), 2 * 24);
  EXPECT_EQ(note->palette().color(QPalette::WindowText), win::kErrorRed);
  // The note is two lines of 24 pixels. With its top at 100 its last row is 147, and the box
  // starts at 147 + 1 + 8 = 156.
  EXPECT_EQ(win::formSuppressBox->y(), note->geometry().bottom() + 1 + 8);
}

TEST_F(FormTest, ClosesWhenTheMainWindowIsActivatedButNotForItsOwnPopup) {
  clickChip(1);
  win::formResultBox->showPopup();
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  QApplication::setActiveWindow(win::App::mainWindow);
  settle();
  EXPECT_NE(win::App::form, nullptr) << "the combo list is the form's own";
  win::formResultBox->hidePopup();
  settle();
  EXPECT_EQ(win::App::form, nullptr) << "the main window is active once the list has gone";

  clickChip(1);
  QApplication::setActiveWindow(win::App::mainWindow);
  settle();
  EXPECT_EQ(win::App::form, nullptr);
}

// What a form still open writes after its step was deleted or replaced.
struct StaleCase {
  const char* name;
  std::function<void(nv::Editor&)> change;
  std::function<void()> write;
};

TEST_F(FormTest, FormOfADeletedOrReplacedStepWritesNothing) {
  const std::vector<StaleCase> cases = {
      {"deleted, Return", [](nv::Editor& e) { e.model.deleteFeature(1); }, [] { enterInFirstField("25"); }},
      {"replaced, Return",
       [](nv::Editor& e) {
         // The new step keeps id 1 but holds another shape, so comparing ids is not enough to
         // notice the swap. A write that got through would turn the width of 5 into 25.
         e.model.replaceFeature(nvtest::sketchStep(1, {nvtest::rectangle(7, 0, 0, 5, 5)}));
       },
       [] { enterInFirstField("25"); }},
      {"replaced, Suppress",
       [](nv::Editor& e) { e.model.replaceFeature(nvtest::sketchStep(1, {nvtest::circle(8, 0, 0, 5)})); },
       [] {
         clickSuppress();
         EXPECT_FALSE(win::formSuppressBox->isChecked()) << "the box goes back";
       }},
      {"replaced, Delete",
       [](nv::Editor& e) { e.model.replaceFeature(nvtest::sketchStep(1, {nvtest::circle(9, 0, 0, 5)})); },
       [] { QTest::mouseClick(deleteButton(), Qt::LeftButton); }},
  };
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from a single sketch, whatever the case before did to the model.
    editor->model.setFeatures({nvtest::rectSketch(1, 0, 0, 40, 30)});
    clickChip(0);
    c.change(*editor);
    // Taken after the change and before the write, so only what the form itself does can make a
    // difference.
    const std::vector<nv::Feature> before = editor->model.features;
    const size_t undo = editor->undoStack.size();
    c.write();
    EXPECT_EQ(editor->model.features, before);
    EXPECT_EQ(editor->undoStack.size(), undo);
    win::closeFeatureForm();
  }
}

// The whole window as a person sees it: toolbar, view, a few steps with a
// failed one, the status bar and an open form, saved for a look.
TEST_F(FormTest, PictureOfTheWholeWindow) {
  addFailedFillet();
  editor->model.addFeature(nvtest::rectSketch(4, 60, 0, 20, 20));
  editor->setTool(6);
  editor->flash("Pick a face to push or pull", 0);
  clickChip(1);
  settle();
  QWidget* client = win::App::mainWindow->centralWidget();
  QImage picture = win::grabClientArea();
  ASSERT_FALSE(picture.isNull());
  QWidget* form = win::App::form;
  QPainter painter(&picture);
  // The form is a window of its own and not part of the client area's picture, so it is painted on
  // top, with its screen position turned into the client's coordinates.
  painter.drawImage(client->mapFromGlobal(form->geometry().topLeft()), form->grab().toImage());
  // Painting has to be finished before the image is saved. Only the saving is checked; no pixels
  // are compared.
  painter.end();
  const QString path = QString(NV_BUILD_DIR) + "/panels_window.png";
  ASSERT_TRUE(picture.save(path));
}

}  // namespace
