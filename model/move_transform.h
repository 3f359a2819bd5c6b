// The rigid motion of a move step: a right-handed rotation about the axis
// line first, then the translation.
#pragma once

#include "kernel/transform.h"
#include "model/feature.h"

namespace nv {

Transform moveTransform(const Feature& step);

}  // namespace nv
