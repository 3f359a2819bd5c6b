// Mouse and keys from the view, and the value box: the editor hands the mouse
// to the active tool and keeps characters typed in the view until Return
// gives them to the tool.
#include "editor/editor.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <utility>

namespace nv {

namespace {

// Characters that start or extend a typed value.
constexpr char kValueCharacters[] = "0123456789.,;-/\"'";

bool isValueCharacter(const std::string& text) {
  return text.size() == 1 && text[0] != '\0' && std::strchr(kValueCharacters, text[0]);
}

// Once a value is started, units, the separator x, spaces and a degree sign
// extend it.
bool extendsValue(const std::string& text) {
  const bool letter = text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0]));
  return letter || text == " " || text == "°";
}

// The tool whose key column of the tool table names this character.
std::optional<int> shortcutTool(char c) {
  for (int i = 0; i < kToolCount; ++i) {
    const char* key = toolInfo(i).key;
    const char k = std::strcmp(key, "Space") == 0
                       ? ' '
                       : static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    if (k == c) return i;
  }
  return std::nullopt;
}

}  // namespace

std::string withoutLastCharacter(const std::string& text) {
  size_t end = text.size();
  while (end > 0) {
    const unsigned char byte = static_cast<unsigned char>(text[--end]);
    if (byte < 0x80 || byte > 0xBF) break;
  }
  return text.substr(0, end);
}

void Editor::mouseMove(const MouseEvent& event) {
  view.mousePoint = event.point();
  activeTool->mouseMove(event);
  refresh();
}

void Editor::mouseDown(const MouseEvent& event) {
  activeTool->mouseDown(event);
  refresh();
}

void Editor::mouseDrag(const MouseEvent& event) {
  view.mousePoint = event.point();
  activeTool->mouseDrag(event);
  refresh();
}

void Editor::mouseUp(const MouseEvent& event) {
  activeTool->mouseUp(event);
  refresh();
}

void Editor::abandonInput() {
  typedText.clear();
  // A release still to come must not finish the drag as a click.
  activeTool->pressPoint.reset();
  activeTool->dragged = false;
  // Activating again starts the tool over; unlike a cancel or a switch of
  // tools, it commits nothing.
  activeTool->activate();
}

void Editor::mouseLeave() {
  view.mousePoint.reset();
  host->redraw();
}

void Editor::giveTypedValue(const std::string& text) {
  if (text.empty()) {
    activeTool->finish();
  } else if (!activeTool->typedValue(text)) {
    host->beep();
  }
}

bool Editor::keyDown(const KeyEvent& event) {
  if (event.ctrl) return false;
  switch (event.kind) {
    case KeyEvent::kEscape:
      if (!typedText.empty()) {
        typedText.clear();
      } else {
        activeTool->cancel();
        selection.clear();
        clearFitResult();
      }
      refresh();
      return true;
    case KeyEvent::kReturn:
      giveTypedValue(std::exchange(typedText, std::string()));
      refresh();
      return true;
    case KeyEvent::kBackspace:
      if (!typedText.empty()) {
        typedText = withoutLastCharacter(typedText);
      } else {
        deleteSelection();
      }
      refresh();
      return true;
    case KeyEvent::kLeft:
    case KeyEvent::kRight:
    case KeyEvent::kUp:
    case KeyEvent::kDown: {
      // Left locks green Y, Right red X, Up blue Z; Down unlocks.
      static const std::optional<int> locks[] = {1, 0, 2, std::nullopt};
      activeTool->setAxisLock(locks[event.kind - KeyEvent::kLeft]);
      refresh();
      return true;
    }
    default:
      break;
  }

  const std::string& text = event.text;
  if (text.empty()) return false;
  if (isValueCharacter(text) || (!typedText.empty() && extendsValue(text))) {
    typedText += text;
    host->statusChanged();
    return true;
  }
  if (text.size() != 1) return false;
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (c == 'z' && event.shift) {
    view.zoomExtents();
    return true;
  }
  if (const std::optional<int> tool = shortcutTool(c)) {
    setTool(*tool);
    return true;
  }
  return false;
}

void Editor::typedValue(const std::string& text) {
  typedText.clear();
  giveTypedValue(text);
  refresh();
}

}  // namespace nv
