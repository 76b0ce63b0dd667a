/*
 * Shows Qt file dialogs and awaits the user's answer in coroutines. askOpenFile and askSaveFile
 * both go through askFile, which builds the dialog from the request, pushes it as a surface of the
 * current thread and suspends until it finishes. Afterwards it reads the choice, removes the
 * surface and puts the working directory back. askSaveFile repeats this in a loop until the user
 * cancels, picks a new name or agrees to replace the existing file.
 */
#include "runtime/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "runtime/dialog_wait.h"
#include "runtime/message_box.h"
#include "runtime/thread.h"
#include "runtime/window_widgets.h"

namespace runtime {

// Description "Images" with pattern "*.gif; *.*" becomes "Images (*.GIF *.gif *)". A pattern
// without letters, such as "*.123", is listed once.
QString dialogNameFilter(const FileFilter& filter) {
  QStringList patterns;
  for (const QString& pattern : filter.pattern.split(';', Qt::SkipEmptyParts)) {
    const QString trimmed = pattern.trimmed();
    if (trimmed == QLatin1String("*.*")) {
      patterns << QStringLiteral("*");
    } else {
      patterns << trimmed.toUpper();
      if (trimmed.toLower() != trimmed.toUpper()) patterns << trimmed.toLower();
    }
  }
  return filter.description.trimmed() + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
}

namespace {

// The request is taken by value because the coroutine goes on after the caller's argument may be
// gone.
QCoro::Task<std::optional<QString>> askFile(OpenFileRequest request, QFileDialog::AcceptMode mode) {
  // Both are noted before the wait, since other code runs while this coroutine is suspended and
  // may change them.
  auto thread = currentThread();
  const QString workingDirectory = QDir::currentPath();

  auto* dialog = new QFileDialog(dialogParent(), request.title.trimmed());
  dialog->setWindowModality(Qt::NonModal);  // thread-modal through the surface stack
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The dialog's own question would run a loop of its own; askSaveFile asks.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->setDefaultSuffix(request.defaultSuffix);
  QStringList nameFilters;
  for (const FileFilter& filter : request.filters) nameFilters << dialogNameFilter(filter);
  dialog->setNameFilters(nameFilters);
  if (request.selectedFilter >= 0 && request.selectedFilter < nameFilters.size())
    dialog->selectNameFilter(nameFilters[request.selectedFilter]);
  const QString startName = request.fileName.trimmed();
  if (!startName.isEmpty()) {
    const QFileInfo start(startName);
    dialog->setDirectory(start.absolutePath());
    dialog->selectFile(start.fileName());
  }

  if (thread) thread->pushSurface(dialog, [dialog](bool enabled) { dialog->setEnabled(enabled); });
  dialog->show();
  const int result = co_await finished(dialog);

  std::optional<QString> chosen;
  const QStringList files = dialog->selectedFiles();
  // An open dialog's choice must still be an existing file; value(0) gives an empty string for an
  // empty list, where front() would be invalid.
  const bool usable = mode == QFileDialog::AcceptSave || QFileInfo(files.value(0)).isFile();
  if (result == QDialog::Accepted && !files.isEmpty() && usable) chosen = QFileInfo(files.front()).absoluteFilePath();
  if (thread) thread->removeSurface(dialog);
  dialog->deleteLater();
  if (QDir::currentPath() != workingDirectory) QDir::setCurrent(workingDirectory);
  resumeThread(thread);
  co_return chosen;
}

}  // namespace

QCoro::Task<std::optional<QString>> askOpenFile(OpenFileRequest request) {
  return askFile(std::move(request), QFileDialog::AcceptOpen);
}

QCoro::Task<std::optional<QString>> askSaveFile(OpenFileRequest request) {
  auto thread = currentThread();
  for (;;) {
    auto shown = askFile(request, QFileDialog::AcceptSave);
    std::optional<QString> chosen = co_await std::move(shown);
    if (!chosen || !QFileInfo::exists(*chosen)) co_return chosen;
    auto asked = message(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(*chosen),
                         request.title.trimmed(), Icon::kQuestion, kYes | kNo, kNo);
    const int replace = co_await std::move(asked);
    resumeThread(thread);
    if (replace == kYes) co_return chosen;
    request.fileName = *chosen;  // the dialog opens again on the same name
  }
}

}  // namespace runtime
