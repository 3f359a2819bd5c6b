// A host for editor tests: records every call in order, runs `after` actions
// on a virtual clock the test advances, keeps the last menu, answers the save
// dialog with a preset path, and counts beeps and warnings.
#pragma once

#include "editor/host.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace nvtest {

class FakeHost : public nv::Host {
 public:
  struct Timer {
    double due;
    std::function<void()> action;
  };

  std::vector<std::string> calls;         // "redraw", "statusChanged", "after 4", "after 0.5", ...
  double now = 0;                         // seconds on the virtual clock
  std::vector<Timer> timers;              // pending, in the order they were set
  std::vector<nv::MenuItem> menu;         // the last showMenu entries
  std::string savePath;                   // what askSavePath answers
  std::vector<std::string> saveRequests;  // "<default name>|<extension>"
  std::vector<std::string> warnings;
  int beeps = 0;

  void redraw() override { calls.push_back("redraw"); }
  void statusChanged() override { calls.push_back("statusChanged"); }
  void historyChanged() override { calls.push_back("historyChanged"); }
  void toolChanged() override { calls.push_back("toolChanged"); }
  void beep() override {
    calls.push_back("beep");
    ++beeps;
  }
  void after(double seconds, std::function<void()> action) override {
    std::ostringstream text;
    text << "after " << seconds;
    calls.push_back(text.str());
    timers.push_back({now + seconds, std::move(action)});
  }
  void showMenu(const std::vector<nv::MenuItem>& items) override {
    calls.push_back("showMenu");
    menu = items;
  }
  std::string askSavePath(const std::string& defaultName, const std::string& extension) override {
    calls.push_back("askSavePath");
    saveRequests.push_back(defaultName + "|" + extension);
    return savePath;
  }
  void warn(const std::string& text) override {
    calls.push_back("warn");
    warnings.push_back(text);
  }
  void cursorChanged() override { calls.push_back("cursorChanged"); }

  // Moves the clock on, running every timer that falls due, earliest first
  // (timers due together in the order they were set).
  void advance(double seconds) {
    const double until = now + seconds;
    for (;;) {
      auto next = std::min_element(timers.begin(), timers.end(),
                                   [](const Timer& a, const Timer& b) { return a.due < b.due; });
      if (next == timers.end() || next->due > until) break;
      now = next->due;
      std::function<void()> action = std::move(next->action);
      timers.erase(next);
      action();
    }
    now = until;
  }

  // Runs the entry of the last menu with this label; false when there is none.
  bool choose(const std::string& label) {
    for (const nv::MenuItem& item : menu) {
      if (item.label == label) {
        item.action();
        return true;
      }
    }
    return false;
  }

  int count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
  void forget() { calls.clear(); }
};

}  // namespace nvtest
