// The program's own icon: the picture of data/norvale.svg, which the desktop
// entry names, painted for the window's title bar and task switcher.
#pragma once

#include <QIcon>

class QImage;

namespace win {

// The icon drawn square at `size` pixels on a transparent background.
QImage programIconImage(int size);

// The icon at the sizes window managers ask for (16 to 256 pixels).
QIcon programIcon();

}  // namespace win
