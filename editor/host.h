// The platform as the editor sees it. The editor calls its host while it is
// being constructed, so a host must accept every call before its windows exist.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nv {

// One context-menu entry: the label shown and what choosing it does.
struct MenuItem {
  std::string label;  // UTF-8
  std::function<void()> action;
};

class Host {
 public:
  virtual ~Host() = default;

  // The 3-D view is repainted soon; several calls may fold into one frame.
  virtual void redraw() = 0;
  // The status bar re-reads the message, the typed text and the tool's texts.
  virtual void statusChanged() = 0;
  // The timeline re-reads the steps and errors; the title re-reads `dirty`.
  virtual void historyChanged() = 0;
  // The toolbar re-reads the active tool; the status bar as for statusChanged.
  virtual void toolChanged() = 0;
  // Input was refused.
  virtual void beep() = 0;
  // Runs `action` once on the UI thread after `seconds`; never cancelled.
  virtual void after(double seconds, std::function<void()> action) = 0;
  // Shows the labels at the cursor and runs the chosen entry's action from
  // the host's own copy of the list; nothing when dismissed.
  virtual void showMenu(const std::vector<MenuItem>& items) = 0;
  // A UTF-8 path to save to, or "" when cancelled. `extension` has no dot.
  virtual std::string askSavePath(const std::string& defaultName, const std::string& extension) = 0;
  // A warning the user must acknowledge.
  virtual void warn(const std::string& text) = 0;
  // The view re-reads the active tool's cursor kind.
  virtual void cursorChanged() = 0;
};

}  // namespace nv
