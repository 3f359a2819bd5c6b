#include "win/document.h"

#include "editor/editor.h"
#include "model/file_io.h"
#include "model/model_file.h"
#include "win/app.h"
#include "win/dialogs.h"
#include "win/recent_documents.h"
#include "win/text.h"

#include <QMainWindow>

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace win {

namespace {

const char* const modelFilter = "Norvale model (*.norvale);;All files (*)";

QString documentName() {
  return App::documentPath.isEmpty() ? QStringLiteral("Untitled") : fileStem(App::documentPath);
}

void showError(const QString& text) { messageBox(QMessageBox::Critical, "Norvale", text); }

// A fresh editor camera, as at start-up.
void resetCamera(nv::View& view) {
  const nv::View fresh;
  view.target = fresh.target;
  view.distance = fresh.distance;
  view.azimuth = fresh.azimuth;
  view.elevation = fresh.elevation;
  view.fov = fresh.fov;
  view.ortho = fresh.ortho;
}

}  // namespace

void updateTitle() {
  if (!App::mainWindow) return;
  const bool dirty = App::editor && App::editor->dirty;
  App::mainWindow->setWindowTitle((dirty ? "*" : "") + documentName() + " - Norvale");
}

QString fileStem(const QString& path) {
  const QString name = path.mid(std::max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  const qsizetype dot = name.lastIndexOf('.');
  return dot < 0 ? name : name.left(dot);
}

bool confirmDiscard() {
  const nv::Editor* editor = App::editor;
  if (!editor || !editor->dirty || editor->model.features.empty()) return true;
  switch (messageBox(QMessageBox::Warning, "Norvale", "Save changes to " + documentName() + "?",
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return saveDocument(false);
    case QMessageBox::No: return true;
    default: return false;
  }
}

bool saveDocument(bool saveAs) {
  nv::Editor* editor = App::editor;
  if (!editor) return false;
  QString path = App::documentPath;
  if (saveAs || path.isEmpty()) {
    path = fileDialog(true, documentName() + ".norvale", modelFilter, "norvale");
    if (path.isEmpty()) return false;
  }
  // The model's text may not fit in memory: the save then fails as a whole,
  // like a full disk, and the text is gone before the error box, which needs
  // the room. The stem is made first, so a written file is always recorded.
  std::string stem;
  bool written = false;
  try {
    stem = narrow(fileStem(path));
    written = nv::writeFileAtomic(narrow(path),
                                  nv::saveModel(editor->model, editor->hiddenBodies, editor->hiddenSketches));
  } catch (const std::exception&) {
    // Reported below as any other failed write.
  }
  if (!written) {
    showError("Could not save " + path + ".");
    return false;
  }
  App::documentPath = path;
  editor->path = std::move(stem);
  editor->dirty = false;
  updateTitle();
  return true;
}

void newDocument() {
  nv::Editor* editor = App::editor;
  if (!editor || !confirmDiscard()) return;
  try {
    editor->clear();
  } catch (const std::bad_alloc&) {
    // Memory ran out once the editor's document was new (only the panels
    // were still to be told): the old file's path must not stay with it, or
    // a save would write the empty model over that file.
    if (editor->model.features.empty() && editor->undoStack.empty() && !editor->dirty) App::documentPath.clear();
    throw;
  }
  App::documentPath.clear();
  updateTitle();
  resetCamera(editor->view);
  editor->view.zoomExtents();
}

void openDocumentDialog() {
  if (!confirmDiscard()) return;
  const QString path = fileDialog(false, QString(), modelFilter, "norvale");
  if (!path.isEmpty()) openDocument(path);
}

bool openDocument(const QString& path) {
  nv::Editor* editor = App::editor;
  if (!editor) return false;
  // Reading the file or rebuilding its model may run out of memory, and a
  // path that names no file (a pipe, a device) is refused with a reason. The
  // file's text goes out of scope before any error box: the box and the
  // window's drawing need the room it holds. The stem is made before the
  // model changes, so a loaded model always gets its path.
  bool read = false;
  std::string stem;
  std::optional<std::string> failure;
  try {
    stem = narrow(fileStem(path));
    std::string text;
    read = nv::readFile(narrow(path), text);
    if (read) editor->load(text);
  } catch (const std::bad_alloc&) {
    failure = narrow("Could not read " + path + ". There is not enough memory to open it.");
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) {
    showError(widen(*failure));
    return false;
  }
  if (!read) {
    showError("Could not read " + path + ".");
    return false;
  }
  App::documentPath = path;
  editor->path = std::move(stem);
  updateTitle();
  editor->view.zoomExtents();
  addRecentDocument(path);
  return true;
}

QString fileDialog(bool save, const QString& initialName, const QString& filter,
                   const QString& defaultExtension) {
  return dialogs().chooseFile({save, initialName.left(1039), filter, defaultExtension});
}

}  // namespace win
