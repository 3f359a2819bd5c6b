#include "win/host.h"

#include "win/app.h"
#include "win/commands.h"
#include "win/dialogs.h"
#include "win/document.h"
#include "win/status_bar.h"
#include "win/text.h"
#include "win/timeline.h"
#include "win/toolbar.h"
#include "win/view_window.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <new>

namespace win {

std::uint64_t timerCounter = 1;
std::map<std::uint64_t, std::function<void()>> timers;
std::vector<nv::MenuItem> popupItems;

void fireTimer(std::uint64_t id) {
  const auto found = timers.find(id);
  if (found == timers.end()) return;
  std::function<void()> action = std::move(found->second);
  timers.erase(found);
  action();
}

void WinHost::redraw() {
  if (App::view) App::view->update();
}

void WinHost::statusChanged() { refreshStatusBar(); }

void WinHost::historyChanged() {
  if (!App::timeline) return;
  refreshTimeline();
  updateTitle();
}

void WinHost::toolChanged() {
  if (!App::toolbar) return;
  refreshToolbar();
  refreshStatusBar();
}

void WinHost::beep() { QApplication::beep(); }

void WinHost::after(double seconds, std::function<void()> action) {
  if (!App::mainWindow) return;
  const std::uint64_t id = timerCounter++;
  timers[id] = std::move(action);
  const int milliseconds = static_cast<int>(seconds * 1000);
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, App::mainWindow, [id] { fireTimer(id); });
}

void WinHost::showMenu(const std::vector<nv::MenuItem>& items) {
  if (&items != &popupItems) popupItems = items;
  QStringList labels;
  for (const nv::MenuItem& item : popupItems) labels << widen(item.label);
  const int chosen = dialogs().choosePopupEntry(labels);
  if (chosen >= 0) onCommand(300 + chosen);
  // The pointer came back from the menu, maybe elsewhere, without moving in
  // the view. The chosen entry has done its work (an export's file stands):
  // memory running out for the hover must not report it as failed, and the
  // pointer's next move hovers anyway.
  try {
    rehoverView();
  } catch (const std::bad_alloc&) {
  }
}

std::string WinHost::askSavePath(const std::string& defaultName, const std::string& extension) {
  const QString ext = widen(extension);
  QString filter =
      extension == "stl" ? QStringLiteral("STL mesh (*.stl)") : QStringLiteral("3MF for slicers (*.3mf)");
  // Qt reads the pattern from the filter's last parentheses.
  const QString pattern = "(*." + ext + ")";
  if (!filter.endsWith(pattern)) filter += " " + pattern;
  return narrow(fileDialog(true, widen(defaultName), filter, ext));
}

void WinHost::warn(const std::string& text) {
  messageBox(QMessageBox::Warning, "Norvale", widen(text));
}

void WinHost::cursorChanged() { updateCursor(); }

}  // namespace win
