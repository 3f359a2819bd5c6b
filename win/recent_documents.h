// The desktop's list of recently used files (freedesktop recently-used.xbel
// under the XDG data home), which file choosers and launchers show.
#pragma once

#include <QString>

namespace win {

// The model files' type, as the desktop's MIME database names it.
inline const char* const kModelMimeType = "application/x-norvale";

// Records the file as just used by Norvale. An entry the list already holds
// for the file keeps its place and everything in it (other programs'
// records, title, type) but its modified and visited times and Norvale's
// own record, whose count goes up by one. A file not in the list gets a new
// entry of the model type at the end. The record's command starts the
// running program file. A list that cannot be read or parsed is left
// alone, as is one turned off by a link to something that is not a file
// (/dev/null); a new list is readable by its owner only; the file is
// replaced atomically, through a link in the file the link leads to. Never
// throws: the list is not worth failing an open for.
void addRecentDocument(const QString& path);

// The command line a launcher runs to open a file with `program`: the
// program (quoted where the shell needs it) and "%f", quoted once more
// whole, as the list's "exec" holds it.
QString recentExec(const QString& program);

}  // namespace win
