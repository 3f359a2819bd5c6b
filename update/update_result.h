// The record that carries one update check or download between the worker
// threads and the UI thread, and the program identity it is compared with.
#pragma once

#include <cstdint>
#include <string>

namespace nv {

// The running program's version text and build number. Only the build number
// decides whether a feed offers something newer.
constexpr const char* kNorvaleVersion = "0.3.2";
constexpr int kNorvaleBuild = 5;

enum UpdateStatus {
  kUpdateAvailable = 0,  // the feed offers a newer build
  kUpdateNone = 1,       // nothing newer (the starting value)
  kUpdateInstalled = 2,  // the new program file is in place
  kUpdateFailed = 3,     // `error` says why
};

// Made by the feed thread; whoever holds it owns it. The fields below `status`
// come from the feed, except `error` (set by the stage that failed) and
// `manual` (the user asked for the check).
struct UpdateResult {
  int status = kUpdateNone;
  std::string version;
  std::string url;
  std::string edSignature;  // Base64 of the Ed25519 signature of the whole program file
  std::string notes;
  int build = 0;
  std::uint64_t length = 0;  // program file size in bytes; 0: the feed gives none
  std::string error;
  bool manual = false;
};

}  // namespace nv
