// The built-in scenarios: "fit", "test" (and "demo", the same script for a
// run that stays open), "tools", "pointer-flat" and "pointer-round". Each
// drives the editor, logs one line per check and, except the pointer scenes,
// a closing summary line.
#pragma once

#include "editor/editor.h"

#include <functional>
#include <string>

namespace nv {

using ScenarioLog = std::function<void(const std::string&)>;

// Runs the scenario with exactly this name. Returns -1 at once, touching
// nothing, for any other name; else the number of failed checks, and always
// 0 for the pointer scenes. An exception of a script is logged as a failed
// check and the run still ends with its summary line.
int runScenario(const std::string& name, Editor& editor, ScenarioLog log);

}  // namespace nv
