// The main window's menu bar and its 21 accelerators. Every entry and chord
// goes to onCommand with its command id.
#pragma once

class QAction;
class QMenu;
class QMenuBar;

namespace win {

// File, Edit, Camera, Tools and Help, with their entries, separators and
// shortcut texts; the accelerators are the entries' shortcuts and work in
// every window of the program. Greying and ticks are set as a menu opens.
void buildMenuBar(QMenuBar& bar);

// The main window's action for a command id; null when it has none.
QAction* commandAction(int id);

// Greys and ticks the entries of `menu` from the editor's state. Only the
// open menu is touched; it is re-enabled on closing, so that the chords
// always reach their commands (the editor refuses what cannot be done).
void updateMenuStates(QMenu& menu);

}  // namespace win
