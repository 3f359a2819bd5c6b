/*
 * Builds the shell around an editor, runs the Qt event loop and takes the shell down again.
 * runProgram sets up the updater, then keeps the editor in a local variable and publishes it
 * through App::editor, which startUp needs. shutDown clears that pointer before the windows go, so
 * code that tests it during their destruction finds no editor.
 */
#include "win/startup.h"

#include "editor/editor.h"
#include "update/program_file.h"
#include "win/app.h"
#include "win/commands.h"
#include "win/document.h"
#include "win/environment.h"
#include "win/feature_form.h"
#include "win/log.h"
#include "win/main_window.h"
#include "win/self_test.h"
#include "win/status_bar.h"
#include "win/timeline.h"
#include "win/toolbar.h"
#include "win/updates.h"
#include "win/view_window.h"

#include <QApplication>

namespace win {

void startUp(const QStringList& arguments) {
  logPath = environmentValue("NORVALE_LOG");
  auto* window = new MainWindow;
  qApp->installEventFilter(new AcceleratorRule(window));
  window->placeOnScreen();
  refreshToolbar();
  refreshStatusBar();
  refreshTimeline();
  window->show();
  App::view->setFocus();
  App::editor->view.zoomExtents();
  // By convention entry 0 is the program itself, so a model file needs a list of at least two.
  if (arguments.size() >= 2) openDocument(arguments.at(1));
  const std::string scene = environmentValue("NORVALE_SCENE");
  if (scene == "update")
    nv::runUpdateTest(updateHost);
  else if (!scene.empty())
    App::host.after(0.5, [scene] { runSelfTest(scene); });
  else
    startUpdates();
}

void shutDown() {
  App::editor = nullptr;
  closeFeatureForm();
  delete App::mainWindow;
  timers.clear();
  popupItems.clear();
  forgetToolCursors();
  App::documentPath.clear();
}

int runProgram(const QStringList& arguments) {
  setUpUpdates(nv::readProgramPath());
  nv::Editor editor(App::host);
  App::editor = &editor;
  startUp(arguments);
  const int code = QApplication::exec();
  shutDown();
  if (restartOnExit) nv::restartProgram(updateHost.programPath);
  return code;
}

}  // namespace win
