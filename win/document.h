// The document: the window title, the save prompt, Save and Save As, New,
// Open (from the menu, the command line or a drop) and the file dialog.
#pragma once

#include <QString>

namespace win {

// "*" while there are unsaved changes, the document's stem or "Untitled",
// then " - Norvale".
void updateTitle();

// The file name without folder and last extension ("a/b.c/d.e.norvale" gives "d.e").
QString fileStem(const QString& path);

// Asks to save unsaved changes to a model that has steps; true when the
// caller may go on (saved, or changes dropped), false on Cancel or a failed save.
bool confirmDiscard();

// Save (Save As when `saveAs` or untitled). True when the file was written.
// A failed write (a full disk, memory running out) warns and leaves the old
// file, the path and the title star as they were. A document opened through
// a symbolic link is saved into the file the link leads to.
bool saveDocument(bool saveAs);

// File > New after the save prompt: empty model, untitled, camera reset.
void newDocument();

// File > Open after the save prompt.
void openDocumentDialog();

// Reads and loads a model file without asking anything first. A file that
// cannot be read or is rejected, memory running out on the way, or a path
// that names no file (a folder, a pipe, a device) shows why and changes
// nothing.
bool openDocument(const QString& path);

// The chooser for a model or export file; `filter` is Qt's filter text. The
// initial name is cut to 1039 characters. Empty when cancelled.
QString fileDialog(bool save, const QString& initialName, const QString& filter,
                   const QString& defaultExtension);

}  // namespace win
