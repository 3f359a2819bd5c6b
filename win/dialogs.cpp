/*
 * Asks the shell's modal questions with Qt dialogs, reached through one replaceable set of
 * functions. messageBox looks its function up in that set at the moment of the call, so a
 * replacement takes effect at once and restoreDialogs undoes it. The real file chooser takes its
 * start folder from the open document or the user's settings, and writes the folder of an accepted
 * file back for the next time.
 */
#include "win/dialogs.h"

#include "win/app.h"
#include "win/low_memory.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>

namespace win {

namespace {

QSettings userSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "Norvale", "Norvale"); }

QString chooseFileWithDialog(const FileRequest& request) {
  // Declared before the dialog, so it is destroyed after it and lasts for the whole exchange.
  const SetAsideRoom room;
  QFileDialog dialog(App::mainWindow);
  dialog.setDirectory(startFolder());
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(request.filter);
  dialog.setDefaultSuffix(request.defaultExtension);
  if (!request.initialName.isEmpty()) dialog.selectFile(request.initialName);
  // Cancelling returns before rememberFolder, so the stored folder stays as it was.
  if (dialog.exec() != QDialog::Accepted) return {};
  const QString chosen = dialog.selectedFiles().value(0);
  rememberFolder(chosen);
  return chosen;
}

QMessageBox::StandardButton showMessageBox(QMessageBox::Icon icon, const QString& caption,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons) {
  const SetAsideRoom room;
  QMessageBox box(icon, caption, text, buttons, App::mainWindow);
  // Left to detect the format itself, Qt could take a file name or error text containing tags for
  // rich text.
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

int choosePopupEntryWithMenu(const QStringList& labels) {
  const SetAsideRoom room;
  QMenu menu(App::mainWindow);
  for (const QString& label : labels) {
    if (label.isEmpty())
      menu.addSeparator();
    else
      menu.addAction(label);
  }
  // Separators are actions too, so a position in actions() is also the position in labels: with
  // "A", "" and "B", choosing B gives 2.
  const QAction* chosen = menu.exec(QCursor::pos());
  return chosen ? static_cast<int>(menu.actions().indexOf(chosen)) : -1;
}

Dialogs realDialogs() {
  return {chooseFileWithDialog, showMessageBox, choosePopupEntryWithMenu};
}

}  // namespace

QString startFolder() {
  const auto existing = [](const QString& folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); };
  if (!App::documentPath.isEmpty()) {
    const QString document = QFileInfo(App::documentPath).absolutePath();
    if (existing(document)) return document;
  }
  const QString last = userSettings().value("LastFolder").toString();
  return existing(last) ? last : QDir::homePath();
}

void rememberFolder(const QString& chosenPath) {
  if (chosenPath.isEmpty()) return;
  QSettings settings = userSettings();
  settings.setValue("LastFolder", QFileInfo(chosenPath).absolutePath());
  settings.sync();
}

Dialogs& dialogs() {
  // Built at the first call, so it does not depend on the initialisation order of other globals.
  static Dialogs current = realDialogs();
  return current;
}

void restoreDialogs() { dialogs() = realDialogs(); }

QMessageBox::StandardButton messageBox(QMessageBox::Icon icon, const QString& caption,
                                       const QString& text,
                                       QMessageBox::StandardButtons buttons) {
  return dialogs().showMessage(icon, caption, text, buttons);
}

}  // namespace win
