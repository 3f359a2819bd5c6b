// The shell's one record: its windows, fonts, host, editor and document.
// Everything in the shell runs on the UI thread and reaches the rest through it.
#pragma once

#include "win/host.h"

#include <QFont>
#include <QString>

class QLineEdit;
class QMainWindow;
class QWidget;

namespace nv {
class Editor;
}

namespace win {

class TipWindow;
class ViewWindow;

struct App {
  // Set as the main window is built, before any of its panes.
  static inline QMainWindow* mainWindow = nullptr;
  static inline QWidget* toolbar = nullptr;
  static inline ViewWindow* view = nullptr;
  static inline QWidget* timeline = nullptr;
  static inline QWidget* statusBar = nullptr;
  // The edit field inside the status bar.
  static inline QLineEdit* valueBox = nullptr;
  // The inference tip beside the cursor.
  static inline TipWindow* tip = nullptr;
  // The open step form, or null.
  static inline QWidget* form = nullptr;
  static inline QFont font;
  static inline QFont boldFont;
  static inline WinHost host;
  // The editor of the running program; null before it is built and after the
  // event loop has ended.
  static inline nv::Editor* editor = nullptr;
  // Path of the open model file; empty while untitled.
  static inline QString documentPath;
};

}  // namespace win
