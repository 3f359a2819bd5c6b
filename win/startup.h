// The program's start and end around the event loop. `main` and the tests
// build the shell with the same functions.
#pragma once

#include <QStringList>

namespace win {

// The start-up steps after the editor exists (App::editor set): the log
// path from NORVALE_LOG, the accelerator rule, the main window centred on
// the primary screen's work area at 1180 x 760 logical pixels at most, shown
// with the focus in the view, the camera framed, the model file of the first
// argument opened, and the scenario of NORVALE_SCENE started 0.5 s later.
void startUp(const QStringList& arguments);

// After the event loop: App::editor is null, the windows are gone and the
// pending timers dropped, so the editor can be released.
void shutDown();

// The whole program around its own editor; returns the exit code of the
// event loop (0, or the code of a scripted run).
int runProgram(const QStringList& arguments);

}  // namespace win
