// The desktop's list of recently used files (freedesktop recently-used.xbel
// under the XDG data home), which file choosers and launchers show.
#pragma once

#include <QString>

namespace win {

// Records the file as just used by Norvale: an earlier entry for the same
// file is replaced by a new one at the end, every other entry is kept. A
// list that cannot be parsed is left alone; the file is written atomically.
void addRecentDocument(const QString& path);

}  // namespace win
