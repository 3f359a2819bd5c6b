// The texts of the fit check, which tests visible solids pairwise for
// overlaps and measures the closest gap when nothing overlaps.
#pragma once

#include <string>

namespace nv {

// The volume with no decimals from 100 mm³, one from 1, else three, then
// " mm³". The decimal point is always '.'.
std::string formatVolume(double v);

// The message of a check that found `overlaps` overlapping pairs of total
// `volume`, a closest gap of `bestGap` (+infinity when none was measured) and
// `failures` pairs the kernel could not check.
std::string fitCheckText(int overlaps, double volume, double bestGap, int failures);

}  // namespace nv
