// The shell's pixel scale. Qt's own high-DPI scaling is off, so widget pixels
// are device pixels and every layout size goes through `scaled`.
#pragma once

namespace win {

// The main window's logical DPI / 96 (the desktop's font DPI); before the
// main window exists, the primary screen's; 1 without a screen. Read afresh
// at every call.
float dpiScale();

// lroundf(dpiScale() * n): n logical pixels in device pixels.
int scaled(int n);

// Tests pin the scale (1.25, 1.5); 0 goes back to the screen's.
void setDpiScaleOverride(float scale);

}  // namespace win
