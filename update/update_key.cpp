#include "update/update_key.h"

namespace nv {

const char kUpdatePublicKey[] = NV_UPDATE_PUBLIC_KEY;

}  // namespace nv
