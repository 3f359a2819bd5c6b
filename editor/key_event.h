// A key as the view window hands it to the editor.
#pragma once

#include <string>

namespace nv {

struct KeyEvent {
  enum Kind {
    kText = 0,
    kEscape = 1,
    kReturn = 2,
    kBackspace = 3,  // Backspace or Delete
    kLeft = 4,
    kRight = 5,
    kUp = 6,
    kDown = 7,
  };
  int kind = kText;
  std::string text;  // kText: one typed character, UTF-8
  bool shift = false;
  bool ctrl = false;  // Ctrl or Alt held: the key is not for the editor
};

// `text` without its last UTF-8 character; empty when it has none.
std::string withoutLastCharacter(const std::string& text);

}  // namespace nv
