// The Ed25519 public key that every program file the updater installs must be
// signed with: 44 Base64 characters, fixed when the program is built (the
// NORVALE_UPDATE_PUBLIC_KEY build setting). Empty when the build names no key,
// and then every download is refused as unsigned.
#pragma once

namespace nv {

extern const char kUpdatePublicKey[];

}  // namespace nv
