// A host that ignores every call, for benchmarks that drive an editor.
#pragma once

#include "editor/host.h"

#include <functional>
#include <string>
#include <vector>

namespace nvbench {

class QuietHost : public nv::Host {
 public:
  void redraw() override {}
  void statusChanged() override {}
  void historyChanged() override {}
  void toolChanged() override {}
  void beep() override {}
  void after(double, std::function<void()>) override {}
  void showMenu(const std::vector<nv::MenuItem>&) override {}
  std::string askSavePath(const std::string&, const std::string&) override { return ""; }
  void warn(const std::string&) override {}
  void cursorChanged() override {}
};

}  // namespace nvbench
