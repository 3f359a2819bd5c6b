// The modal questions the shell asks: file choosers, message boxes and
// context menus. They sit behind replaceable function objects so that tests
// answer them without a person; by default they show the real dialogs.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

namespace win {

struct FileRequest {
  bool save = false;
  QString initialName;
  // Qt's filter text: entries separated by ";;", the first one selected.
  QString filter;
  // Appended to a name typed without extension (no dot).
  QString defaultExtension;
};

struct Dialogs {
  // The chosen path; empty when cancelled. Saving asks before overwriting.
  std::function<QString(const FileRequest&)> chooseFile;
  // The button pressed; closing the box counts as Cancel (or Ok when that is
  // the only button). Owned by the main window.
  std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& caption,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons)>
      showMessage;
  // Index of the chosen entry of a context menu at the mouse cursor; -1 when
  // dismissed. An empty label is a separator (it keeps its index).
  std::function<int(const QStringList& labels)> choosePopupEntry;
};

// The folder a real file chooser starts in: the open document's folder when
// there is one, else the folder of the file last chosen (kept in the user's
// settings file as "LastFolder"), else the home folder. A folder that has
// gone since is passed over.
QString startFolder();

// Keeps the folder of a chosen file for the next chooser.
void rememberFolder(const QString& chosenPath);

// The one set the shell uses.
Dialogs& dialogs();

// Puts the real dialogs back.
void restoreDialogs();

QMessageBox::StandardButton messageBox(QMessageBox::Icon icon, const QString& caption,
                                       const QString& text,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok);

}  // namespace win
