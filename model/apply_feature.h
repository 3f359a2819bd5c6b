// Replaying one step of the history onto the working state. All geometry goes
// through nv::Body; a step that cannot be built throws nv::ModelError, and
// one that runs out of memory std::bad_alloc, leaving the working state as
// it was.
#pragma once

#include "kernel/body.h"
#include "model/feature.h"
#include "model/model_error.h"
#include "model/model_state.h"

#include <memory>
#include <optional>
#include <string>

namespace nv {

// Applies one step to `work`; throws ModelError when the step cannot be built.
void applyFeature(const Feature& step, ModelState& work);

// Stores a new solid by result mode (0 or 1 new, 2 join, 3 cut) against the
// optional target body; throws ModelError, changing nothing then.
void applySolid(std::shared_ptr<Body> solid, int op, std::optional<int> target, int stepId,
                ModelState& work);

// message + " (" + the kernel's last error + ")", or the message alone when
// the kernel has no error text.
std::string errorWithDetail(const std::string& message);

}  // namespace nv
