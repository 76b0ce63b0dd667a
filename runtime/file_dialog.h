// The platform's open-file dialog as a runtime service, awaited without a
// nested event loop. While it is up the windows of its thread refuse input;
// other threads' windows stay live. The working directory is the same after
// the dialog as before it.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace runtime {

struct FileFilter {
  QString description;  // "GIF (Compuserve Graphic Format)"
  QString pattern;      // as the program writes it: "*.*" for every file, "*.GIF"
};

struct OpenFileRequest {
  QString title;
  std::vector<FileFilter> filters;
  int selectedFilter = 0;  // index into filters
  QString fileName;        // the file the dialog starts on; empty: none
  QString defaultSuffix;   // save dialogs: added to a name typed without one
};

// The full path of the existing file the user confirmed, or nothing when the
// user cancelled.
QCoro::Task<std::optional<QString>> askOpenFile(OpenFileRequest request);

// The save-file dialog: the full path the user confirmed (an existing file
// only once the user agreed to replace it), or nothing when the user
// cancelled.
QCoro::Task<std::optional<QString>> askSaveFile(OpenFileRequest request);

// The filter as the dialog shows it: "*.*" matches every file (also those
// without an extension); an extension matches in either case.
QString dialogNameFilter(const FileFilter& filter);

}  // namespace runtime
