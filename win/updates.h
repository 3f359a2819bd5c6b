// The shell's side of the updater: the link its worker threads report
// through, the daily check with its "LastUpdateCheck" stamp in the settings
// file, the questions and status messages of each result, and the restart
// the user may ask for after an install.
#pragma once

#include "update/update_check.h"

#include <memory>
#include <string>

namespace win {

// The updater's link to the shell; made by setUpUpdates.
extern nv::UpdateHost updateHost;

// The user accepted the restart after an install: the program file starts
// again after the event loop. Cleared when closing is cancelled.
extern bool restartOnExit;

// Keeps `programPath` (read once at start-up, before an install can rename
// the running file) and routes the log and the posted records: a record
// finished on a worker thread reaches onUpdateResult on the UI thread.
void setUpUpdates(const std::string& programPath);

// The ordinary start: removes the program file the last install set aside
// and, when a day has passed since the stamp (or the stamp lies ahead), first
// stamps the current time and then checks 4 s later. Settings that cannot
// be written skip the daily check.
void startUpdates();

// A posted record, on the UI thread, which now owns it. The automated run
// ends the event loop with its exit code once the record is final; otherwise
// the user is asked, told or left alone as the record's status calls for.
void onUpdateResult(std::unique_ptr<nv::UpdateResult> result);

}  // namespace win
