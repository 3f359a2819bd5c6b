/*
 * Runs update checks and downloads on detached worker threads and hands each finished record back
 * through host.post. updateBusy guards a whole run: it is set when a check starts and stays set
 * through a following download. In the automated run, onUpdateTestResult takes each record: an
 * available one goes on to the download, the other statuses end the run with an exit code.
 */
#include "update/update_check.h"

#include "update/update_download.h"
#include "update/update_feed.h"

#include <system_error>
#include <thread>

namespace nv {

bool updateBusy = false;
bool updateTestMode = false;

namespace {

void testLog(const UpdateHost& host, const std::string& text) {
  if (updateTestMode && host.logLine) host.logLine("update: " + text);
}

}  // namespace

bool updateCheckDue(std::int64_t now, std::int64_t last) {
  // The subtraction wraps: now 1000 and last 2000 give 2^64 - 1000, far above 86400, so due.
  return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(last) >= 86400u;
}

void checkForUpdates(bool manual, const UpdateHost& host) {
  if (updateBusy) return;
  updateBusy = true;
  const std::string address = feedAddress();
  testLog(host,
          std::string("running ") + kNorvaleVersion + " (" + std::to_string(kNorvaleBuild) + "), checking " + address);
  try {
    // The lambda holds copies, as the detached thread can outlast the host reference.
    std::thread([manual, address, post = host.post] { post(updateFeedThread(manual, address)); }).detach();
  } catch (const std::system_error&) {
    // Without a thread no record is ever posted, so the flag must be cleared here or every later
    // check would return at once.
    updateBusy = false;
  }
}

void startUpdateDownload(std::unique_ptr<UpdateResult> result, const UpdateHost& host) {
  try {
    // The lambda is mutable so that it can move its own record on to post.
    std::thread([record = std::move(result), path = host.programPath, post = host.post]() mutable {
      updateDownloadThread(*record, path);
      post(std::move(record));
    }).detach();
  } catch (const std::system_error&) {
    updateBusy = false;
  }
}

void runUpdateTest(const UpdateHost& host) {
  updateTestMode = true;
  checkForUpdates(false, host);
}

std::optional<int> onUpdateTestResult(std::unique_ptr<UpdateResult> result, const UpdateHost& host) {
  switch (result->status) {
    case kUpdateAvailable:
      // Logged first, because the move below leaves result null.
      testLog(host, "found " + result->version + " (" + std::to_string(result->build) + ")");
      startUpdateDownload(std::move(result), host);
      return std::nullopt;
    case kUpdateNone:
      updateBusy = false;
      testLog(host, "none");
      return 2;
    case kUpdateInstalled:
      updateBusy = false;
      testLog(host, "installed " + result->version);
      return 0;
    case kUpdateFailed:
      updateBusy = false;
      testLog(host, "error " + result->error);
      return 1;
    default:
      return std::nullopt;
  }
}

}  // namespace nv
