#include "win/updates.h"

#include "editor/editor.h"
#include "update/program_file.h"
#include "win/app.h"
#include "win/dialogs.h"
#include "win/log.h"
#include "win/text.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QSettings>

#include <cstdint>
#include <ctime>

namespace win {

nv::UpdateHost updateHost;
bool restartOnExit = false;

namespace {

const char* const caption = "Norvale Update";

// A result may come in after the shell is gone (it is not waited for).
void flash(const std::string& text, double seconds) {
  if (App::editor) App::editor->flash(text, seconds);
}

QMessageBox::StandardButton ask(QMessageBox::Icon icon, const std::string& text,
                                QMessageBox::StandardButtons buttons = QMessageBox::Ok) {
  return messageBox(icon, caption, widen(text), buttons);
}

void offerUpdate(std::unique_ptr<nv::UpdateResult> result) {
  std::string question = "Norvale " + result->version + " is available. You have " + nv::kNorvaleVersion + ".\n\n";
  if (!result->notes.empty()) question += result->notes + "\n\n";
  question += "Download and install it now?";
  if (ask(QMessageBox::Information, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    nv::updateBusy = false;
    return;
  }
  flash("Downloading Norvale " + result->version + "\u2026", 0);
  nv::startUpdateDownload(std::move(result), updateHost);
}

void offerRestart(const nv::UpdateResult& result) {
  const std::string question = "Norvale " + result.version + " is installed. Restart Norvale now?";
  if (ask(QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  restartOnExit = true;
  // The close passes the save prompt, which may still cancel the restart.
  if (App::mainWindow) QMetaObject::invokeMethod(App::mainWindow, "close", Qt::QueuedConnection);
}

std::string installedText(const nv::UpdateResult& result) {
  return "Norvale " + result.version + " is installed. It starts the next time you open Norvale.";
}

// The automated run: no questions, and the run ends once the record is final.
void onAutomatedRunResult(std::unique_ptr<nv::UpdateResult> result) {
  if (result->status == nv::kUpdateAvailable) flash("Downloading Norvale " + result->version + "\u2026", 0);
  if (result->status == nv::kUpdateInstalled) flash(installedText(*result), 4);
  if (auto code = nv::onUpdateTestResult(std::move(result), updateHost)) QCoreApplication::exit(*code);
}

}  // namespace

void setUpUpdates(const std::string& programPath) {
  updateHost.programPath = programPath;
  updateHost.logLine = logLine;
  // The application object outlives every window, so a worker never posts
  // to a window that is being destroyed; a record still queued when the
  // program ends is freed with its event.
  updateHost.post = [](std::unique_ptr<nv::UpdateResult> result) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [record = std::move(result)]() mutable { onUpdateResult(std::move(record)); }, Qt::QueuedConnection);
  };
}

void startUpdates() {
  nv::removeOldProgramFile(updateHost.programPath);
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Norvale", "Norvale");
  if (!settings.isWritable()) return;
  const std::int64_t now = std::time(nullptr);
  const std::int64_t last = settings.value("LastUpdateCheck", 0).toLongLong();
  if (!nv::updateCheckDue(now, last)) return;
  // Stamped before the check runs: a check that fails, or a program closed
  // within the four seconds, still counts as the day's check.
  settings.setValue("LastUpdateCheck", static_cast<qlonglong>(now));
  settings.sync();
  App::host.after(4.0, [] { nv::checkForUpdates(false, updateHost); });
}

void onUpdateResult(std::unique_ptr<nv::UpdateResult> result) {
  if (nv::updateTestMode) {
    onAutomatedRunResult(std::move(result));
    return;
  }
  switch (result->status) {
    case nv::kUpdateAvailable:
      offerUpdate(std::move(result));
      break;
    case nv::kUpdateNone:
      nv::updateBusy = false;
      if (result->manual)
        ask(QMessageBox::Information, std::string("You have the newest Norvale (") + nv::kNorvaleVersion + ").");
      break;
    case nv::kUpdateInstalled:
      nv::updateBusy = false;
      flash(installedText(*result), 4);
      offerRestart(*result);
      break;
    case nv::kUpdateFailed:
      nv::updateBusy = false;
      flash("", 4);
      // A record with an address failed in the download, which the user asked for.
      if (result->manual || !result->url.empty())
        ask(QMessageBox::Warning, "The update did not work: " + result->error + ".");
      break;
    default:
      break;
  }
}

}  // namespace win
