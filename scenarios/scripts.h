// The scripts the runner runs. Each logs its check lines into the run;
// the runner writes the summary line.
#pragma once

#include "kernel/v3.h"
#include "scenarios/scenario_run.h"

#include <optional>

namespace nv {

// The interactive tools driven by keys, typed values and clicks. With a
// pointer point the script stops after the fillet, takes Push/Pull and
// leaves the pointer there (the pointer scenes).
void toolsScript(ScenarioRun& run, std::optional<V3> pointer);

// A model built step by step, edited, exported, saved and reopened.
void modelScript(ScenarioRun& run);

// The fit check, hiding, isolating, picking and the hidden sets in a file.
void fitScript(ScenarioRun& run);

// Where the pointer scenes leave the pointer: over the flat top of the box,
// and over its rounded front edge.
constexpr V3 kFlatTopPoint{34, 24, 25};
constexpr V3 kRoundedEdgePoint{20, 0.8786796564403573, 24.121320343559642};

}  // namespace nv
