// The step form: a small window just above a step's chip with the step's
// numbers, its result mode and Suppress, and a Delete button. Return applies
// the numbers, Escape closes it, and it closes as soon as the user turns to
// another window. One form at a time.
#pragma once

#include "editor/form.h"

#include <QRect>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace win {

// The open form's step, its description as the editor gave it when the form
// opened, and its controls; empty while no form is open.
extern int formStepId;
extern nv::FormSpec formSpec;
extern std::vector<QLineEdit*> formFields;  // the editable rows, in row order
extern QComboBox* formResultBox;            // null when the step has no result choice
extern QCheckBox* formSuppressBox;

// Closes any open form and opens the one of step `stepId` above `anchor`
// (the chip, screen coordinates), within the work area of its screen, with
// the first field focused and its text selected. No form for a step that
// does not exist.
void openFeatureForm(int stepId, const QRect& anchor);

// Hands the fields and the result mode to the editor. After a successful
// apply every field that reads as a length shows its millimetres; a bad
// number keeps the typed texts and changes nothing. A form whose step has
// since been deleted or replaced writes nothing and beeps.
void applyFeatureForm();

// Closes the open form at once; nothing when none is open.
void closeFeatureForm();

}  // namespace win
