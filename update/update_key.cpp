/*
 * Takes the update key and the loopback switch from build macros; the header's extern gives both
 * constants external linkage.
 */
#include "update/update_key.h"

namespace nv {

const char kUpdatePublicKey[] = NV_UPDATE_PUBLIC_KEY;
const bool kUpdateAllowsLoopbackHttp = NV_UPDATE_LOOPBACK_HTTP;

}  // namespace nv
