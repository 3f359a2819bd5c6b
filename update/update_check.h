// The updater's side of the UI thread: the flags, the daily rule, starting a
// check or a download on a worker thread, and the automated run. The shell
// lends what needs a window (UpdateHost) and keeps the questions, the status
// messages and the "LastUpdateCheck" stamp to itself.
#pragma once

#include "update/update_result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nv {

// Touched only on the UI thread. updateBusy: a check or a download is under
// way (set by checkForUpdates; the shell clears it when the user declines a
// found update and for every none, installed or failed result).
// updateTestMode: the automated run (set by runUpdateTest, never cleared).
extern bool updateBusy;
extern bool updateTestMode;

struct UpdateHost {
  // The program file's path, read once at start-up (readProgramPath).
  std::string programPath;
  // Writes one line to the log; only the automated run logs.
  std::function<void(const std::string&)> logLine;
  // Called on a worker thread with a finished record; must hand it to the UI
  // thread, which then owns it.
  std::function<void(std::unique_ptr<UpdateResult>)> post;
};

// The daily rule: a check is due when at least one day (86400 s) has passed
// since `last`, both in seconds since 1970. The difference is taken unsigned,
// so a `last` after `now` (a clock set back) is due too; 0 means never.
bool updateCheckDue(std::int64_t now, std::int64_t last);

// Starts one check unless one is under way: sets updateBusy, logs
// "update: running 0.3.2 (5), checking <address>" in the automated run, and
// runs updateFeedThread on a detached thread, whose record goes to host.post.
void checkForUpdates(bool manual, const UpdateHost& host);

// Runs updateDownloadThread for an available record on a detached thread,
// installing over host.programPath; the record goes to host.post when done.
void startUpdateDownload(std::unique_ptr<UpdateResult> result, const UpdateHost& host);

// The automated run: sets updateTestMode and starts a check.
void runUpdateTest(const UpdateHost& host);

// The automated run's answer to a posted record, on the UI thread: logs its
// "update: " line and clears updateBusy. Available: logs "found V (B)",
// starts the download and gives no code, as the run goes on. Otherwise the
// exit code the run ends with: 2 none ("none"), 0 installed ("installed V"),
// 1 failed ("error TEXT").
std::optional<int> onUpdateTestResult(std::unique_ptr<UpdateResult> result, const UpdateHost& host);

}  // namespace nv
