// The program's start and end around the event loop. `main` and the tests
// build the shell with the same functions.
#pragma once

#include <QStringList>

namespace win {

// The start-up steps after the editor exists (App::editor set): the log
// path from NORVALE_LOG, the accelerator rule, the main window centred on
// the primary screen's work area at 1180 x 760 logical pixels at most, shown
// with the focus in the view, the camera framed, the model file of the first
// argument opened, then by NORVALE_SCENE: "update" starts the automated
// update run, another name its scenario 0.5 s later, and none the daily
// update check.
void startUp(const QStringList& arguments);

// After the event loop: App::editor is null, the windows are gone and the
// pending timers dropped, so the editor can be released.
void shutDown();

// The whole program around its own editor; returns the exit code of the
// event loop (0, or the code of a scripted run). The program file's path is
// read before start-up, and it is started again at the end when the user
// accepted a restart.
int runProgram(const QStringList& arguments);

}  // namespace win
