/*
 * Looks up a scenario by name in a fixed table, runs its script on the editor and turns the
 * outcome into a return value. One ScenarioRun carries the log and the failure count from the
 * script to the summary.
 */
#include "scenarios/scenario.h"
#include "scenarios/scenario_run.h"
#include "scenarios/scripts.h"

#include <exception>
#include <utility>

namespace nv {

namespace {

struct Scene {
  const char* name;
  void (*script)(ScenarioRun&);
  bool pointerScene;  // a picture of the tool cursor: no summary, always 0
};

// The table holds functions that take the run alone, so these wrappers fix the second argument of
// toolsScript.
void runTools(ScenarioRun& run) { toolsScript(run, std::nullopt); }
void runPointerFlat(ScenarioRun& run) { toolsScript(run, kFlatTopPoint); }
void runPointerRound(ScenarioRun& run) { toolsScript(run, kRoundedEdgePoint); }

const Scene kScenes[] = {
    {"fit", fitScript, false},
    {"test", modelScript, false},
    {"demo", modelScript, false},
    {"tools", runTools, false},
    {"pointer-flat", runPointerFlat, true},
    {"pointer-round", runPointerRound, true},
};

}  // namespace

int runScenario(const std::string& name, Editor& editor, ScenarioLog log) {
  for (const Scene& scene : kScenes) {
    if (name != scene.name) continue;
    // The log can be moved inside the loop because a matching scene always returns.
    ScenarioRun run(editor, std::move(log));
    try {
      scene.script(run);
    } catch (const std::exception& error) {
      run.reportCheck(false, std::string("the script stopped: ") + error.what());
    }
    if (scene.pointerScene) return 0;
    return run.summary();
  }
  return -1;
}

}  // namespace nv
