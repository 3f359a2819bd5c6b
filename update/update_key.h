// The Ed25519 public key that every program file the updater installs must be
// signed with: 44 Base64 characters, fixed when the program is built (the
// NORVALE_UPDATE_PUBLIC_KEY build setting). Empty when the build names no key,
// and then every download is refused as unsigned.
#pragma once

namespace nv {

extern const char kUpdatePublicKey[];

// Whether this build may fetch plain http from a loopback address: true only
// in the test key's builds, whose updates come from a server on this machine;
// a build with the release key speaks https alone.
extern const bool kUpdateAllowsLoopbackHttp;

}  // namespace nv
