#include "win/dialogs.h"

#include "win/app.h"

#include <QCursor>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>

namespace win {

namespace {

QString chooseFileWithDialog(const FileRequest& request) {
  QFileDialog dialog(App::mainWindow);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(request.filter);
  dialog.setDefaultSuffix(request.defaultExtension);
  if (!request.initialName.isEmpty()) dialog.selectFile(request.initialName);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}

QMessageBox::StandardButton showMessageBox(QMessageBox::Icon icon, const QString& caption,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons, App::mainWindow);
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

int choosePopupEntryWithMenu(const QStringList& labels) {
  QMenu menu(App::mainWindow);
  for (const QString& label : labels) {
    if (label.isEmpty())
      menu.addSeparator();
    else
      menu.addAction(label);
  }
  const QAction* chosen = menu.exec(QCursor::pos());
  return chosen ? static_cast<int>(menu.actions().indexOf(chosen)) : -1;
}

Dialogs realDialogs() {
  return {chooseFileWithDialog, showMessageBox, choosePopupEntryWithMenu};
}

}  // namespace

Dialogs& dialogs() {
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
