/*
 * Derives the pixel scale from the override, the main window or the primary screen, in that order,
 * and applies it to layout sizes.
 */
#include "win/dpi.h"

#include "win/app.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <cmath>

namespace win {

namespace {
float scaleOverride = 0;
}

float dpiScale() {
  if (scaleOverride > 0) return scaleOverride;
  if (App::mainWindow) return static_cast<float>(App::mainWindow->logicalDpiX()) / 96.0f;
  if (QGuiApplication::instance() && QGuiApplication::primaryScreen())
    return static_cast<float>(QGuiApplication::primaryScreen()->logicalDotsPerInchX() / 96.0);
  return 1.0f;
}

// At scale 1.25, 14 becomes 17.5 and rounds to 18.
int scaled(int n) { return static_cast<int>(std::lroundf(dpiScale() * static_cast<float>(n))); }

void setDpiScaleOverride(float scale) { scaleOverride = scale; }

}  // namespace win
