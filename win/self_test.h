// Scripted runs: NORVALE_SCENE names a built-in scenario to run after
// start-up, NORVALE_SNAPSHOT a PNG file to save of the main window.
#pragma once

#include <QImage>
#include <QString>

#include <string>

namespace win {

// Logs the start line, runs the named scenario, then schedules the snapshot
// (0.6 s later) or ends a finished run with its exit code. A name that is no
// scenario, and "demo", leave the program running.
void runSelfTest(const std::string& name);

// Saves the main window's client area, with the view's own pixels over its
// place, as a PNG and logs "snapshot " and the path. A picture that cannot be
// saved logs "snapshot failed: " and the path and ends the run with exit code 1;
// otherwise, when `exitAfter`, the run ends with 1 for failed checks
// (`result` not 0), else 0.
void takeSnapshot(const QString& path, bool exitAfter, int result);

// The main window's client area as it is shown, the view's frame included.
QImage grabClientArea();

}  // namespace win
