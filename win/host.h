// The editor's platform over Qt, and the shell's one-shot timer service.
#pragma once

#include "editor/host.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace win {

// Every operation runs on the UI thread; one whose window does not exist yet
// does nothing.
class WinHost : public nv::Host {
 public:
  void redraw() override;
  void statusChanged() override;
  void historyChanged() override;
  void toolChanged() override;
  void beep() override;
  void after(double seconds, std::function<void()> action) override;
  void showMenu(const std::vector<nv::MenuItem>& items) override;
  std::string askSavePath(const std::string& defaultName, const std::string& extension) override;
  void warn(const std::string& text) override;
  void cursorChanged() override;
};

// Next one-shot timer id: starts at 1, never reused.
extern std::uint64_t timerCounter;
// Pending one-shot actions by timer id.
extern std::map<std::uint64_t, std::function<void()>> timers;
// The entries of the last context menu shown.
extern std::vector<nv::MenuItem> popupItems;

// A one-shot timer went off: its action leaves `timers` and then runs (so it
// may call `after` itself); an id no longer there is ignored.
void fireTimer(std::uint64_t id);

}  // namespace win
