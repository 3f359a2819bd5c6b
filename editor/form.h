// A step's form as data: one row per number of the step, the result mode of
// a push/pull or loft, the step's build error and its suppressed flag. The
// editor builds it (nv::Editor::form) and applies the edited texts back
// (nv::Editor::applyForm); the shell only lays it out.
#pragma once

#include "model/feature.h"

#include <functional>
#include <string>
#include <vector>

namespace nv {

struct FormRow {
  std::string label;  // UTF-8
  std::string value;  // editable rows: formatNumber of the number
  bool editable = false;
  std::function<void(Feature&, double)> setter;  // empty for rows that are not editable
};

struct FormSpec {
  std::string title;  // the step's timeline label
  std::vector<FormRow> rows;
  bool hasResult = false;  // push/pull and loft offer the result choice
  int result = 0;          // 0 Automatic, 1 New body, 2 Join, 3 Cut
  std::string note;        // the step's build error, "" when it built
  bool suppressed = false;
  // What the rows were made for, so that a form left open is never applied to
  // a step that has since been replaced: the step kind (-1 for no step) and,
  // for a sketch, the ids of its drawn items in order.
  int kind = -1;
  std::vector<int> itemIds;
};

// Appends an editable row showing formatNumber(value).
void addFormRow(FormSpec& spec, const std::string& label, double value,
                std::function<void(Feature&, double)> setter);

}  // namespace nv
