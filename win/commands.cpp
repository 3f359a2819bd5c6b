/*
 * Turns numeric command ids into actions on the editor, the document and the update check.
 * onCommand tries the standard views first, then the tool range from 200, then popup entries from
 * 300, and leaves the rest to the switch; with no editor it does nothing. AcceleratorRule settles
 * which Ctrl chords a line edit keeps for itself.
 */
#include "win/commands.h"

#include "editor/editor.h"
#include "win/app.h"
#include "win/dialogs.h"
#include "win/document.h"
#include "win/updates.h"
#include "update/update_result.h"
#include "win/view_window.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>

namespace win {

namespace {

// Both angles are in radians: 1.5707963 is a quarter turn.
struct StandardView {
  int id;
  double azimuth;
  double elevation;
};

// Top and Bottom stop just short of the pole, where the camera's up vector
// would be undefined.
const StandardView standardViews[] = {
    {109, -1.05, 0.55},
    {110, -1.5707963267948966, 1.5699},
    {111, -1.5707963267948966, 0},
    {112, 0, 0},
    {113, 1.5707963267948966, 0},
    {114, 3.141592653589793, 0},
    {115, -1.5707963267948966, -1.5699},
};

const std::string aboutText =
    std::string("Norvale ") + nv::kNorvaleVersion + "\n"
    "\n"
    "Solid modeling: Open CASCADE Technology (LGPL 2.1 with exception).\n"
    "Icons: Material Symbols (Apache 2.0). Update signatures: libsodium (ISC).\n"
    "\n"
    "The licenses are in the Licenses folder next to norvale.";

void runPopupEntry(int index) {
  if (index < 0 || index >= static_cast<int>(popupItems.size())) return;
  // A copy is run, so the function stays alive even if the action changes popupItems.
  const std::function<void()> action = popupItems[static_cast<size_t>(index)].action;
  if (action) action();
}

}  // namespace

void onCommand(int id) {
  nv::Editor* editor = App::editor;
  if (!editor) return;
  for (const StandardView& view : standardViews) {
    if (view.id == id) {
      editor->view.setViewAngles(view.azimuth, view.elevation);
      return;
    }
  }
  // Id 205 picks tool 5; ids past the last tool but below 300 fall through to the switch and do
  // nothing.
  if (id >= 200 && id < 200 + nv::kToolCount) {
    editor->setTool(id - 200);
    if (App::view) App::view->setFocus();
    return;
  }
  // Id 302 runs entry 2. There is no upper bound here, as runPopupEntry ignores an index past the
  // end.
  if (id >= 300) {
    runPopupEntry(id - 300);
    return;
  }
  switch (id) {
    case 100: newDocument(); break;
    case 101: openDocumentDialog(); break;
    case 102: saveDocument(false); break;
    case 103: saveDocument(true); break;
    case 104: editor->exportSolids(true, {}); break;
    case 105: editor->exportSolids(false, {}); break;
    case 106:
      // Queued, so the window closes from the event loop and not inside this call.
      if (App::mainWindow) QMetaObject::invokeMethod(App::mainWindow, "close", Qt::QueuedConnection);
      break;
    case 107: editor->undo(); break;
    case 108: editor->redo(); break;
    case 116:
      editor->view.ortho = !editor->view.ortho;
      editor->view.redraw();
      break;
    case 117: editor->view.zoomExtents(); break;
    case 118: messageBox(QMessageBox::Information, "About Norvale", QString::fromStdString(aboutText)); break;
    case 119: editor->hideSelection(); break;
    case 120: editor->isolateSelection(); break;
    case 121: editor->unhideAll(); break;
    case 122: editor->checkFit({}); break;
    case 123: nv::checkForUpdates(true, updateHost); break;
    default: break;
  }
}

// Qt sends ShortcutOverride to the focused widget before it tries shortcuts; accepting it makes
// the key arrive as an ordinary key press instead.
bool AcceleratorRule::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride || !qobject_cast<QLineEdit*>(watched))
    return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Shift and the keypad flag are masked out, so Ctrl+Shift+Z counts as Ctrl+Z, while Ctrl+Alt+Z
  // is left to the default handling.
  const Qt::KeyboardModifiers chord = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (chord != Qt::ControlModifier) return QObject::eventFilter(watched, event);
  switch (key->key()) {
    case Qt::Key_Z: case Qt::Key_Y: case Qt::Key_X:
    case Qt::Key_C: case Qt::Key_V: case Qt::Key_A:
      event->accept();
      return true;
    default:
      // Returning true keeps the event from the field, which therefore cannot claim the chord, and
      // a matching shortcut can run.
      event->ignore();
      return true;
  }
}

}  // namespace win
