// A tool that records what the editor calls on it, in order, and otherwise
// behaves as the plain base tool. Put it into an empty tool slot before
// switching to it: installSpy(editor, index).
#pragma once

#include "editor/editor.h"
#include "editor/tool.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nvtest {

class SpyTool : public nv::Tool {
 public:
  using nv::Tool::Tool;

  std::vector<std::string> calls;  // "activate", "hover 10 20", "typedValue 5", ...
  bool acceptTyped = true;         // what typedValue answers
  std::function<void()> onCancel;  // runs inside cancel, e.g. to commit a step
  bool clicksOnDrag = true;        // what dragClicks answers

  void activate() override {
    calls.push_back("activate");
    nv::Tool::activate();
  }
  void reset() override {
    calls.push_back("reset");
    nv::Tool::reset();
  }
  void deactivate() override {
    calls.push_back("deactivate");
    nv::Tool::deactivate();
  }
  void cancel() override {
    calls.push_back("cancel");
    if (onCancel) onCancel();
    nv::Tool::cancel();
  }
  void hover(nv::V2 p) override { calls.push_back("hover " + text(p)); }
  void click(nv::V2 p, const nv::MouseEvent& e) override {
    calls.push_back("click " + text(p) + " x" + std::to_string(e.clicks));
  }
  bool typedValue(const std::string& value) override {
    calls.push_back("typedValue " + value);
    return acceptTyped;
  }
  void finish() override { calls.push_back("finish"); }
  void setAxisLock(std::optional<int> axis) override {
    calls.push_back("setAxisLock " + (axis ? std::to_string(*axis) : std::string("none")));
    nv::Tool::setAxisLock(axis);
  }
  bool dragClicks() const override { return clicksOnDrag; }

  void forget() { calls.clear(); }

 private:
  static std::string text(nv::V2 p) {
    auto number = [](double v) {
      std::string s = std::to_string(v);
      s.erase(s.find_last_not_of('0') + 1);
      if (s.back() == '.') s.pop_back();
      return s;
    };
    return number(p.x) + " " + number(p.y);
  }
};

// Puts a spy into tool slot `index` (it must not be the active tool) and
// makes it active.
inline SpyTool& installSpy(nv::Editor& editor, int index = 9) {
  auto spy = std::make_unique<SpyTool>(editor);
  SpyTool& ref = *spy;
  editor.tools[index] = std::move(spy);
  editor.setTool(index);
  return ref;
}

}  // namespace nvtest
