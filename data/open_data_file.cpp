#include "data/open_data_file.h"

#include <optional>

#include "data/show_warning.h"
#include "data/warnings.h"
#include "runtime/halt.h"
#include "zdb/engine_error.h"
#include "zdb/error_codes.h"
#include "zdb/statements.h"

namespace data {

namespace {

int openWithMode(DataFile& file) {
  statements::Open(file, kOpenMode);
  return zdb::lastErrorCode();
}

// A missing file is made empty with its table definition, then opened.
// False: the program ended.
QCoro::Task<bool> createAndOpen(DataFile& file) {
  statements::Create(file);
  if (zdb::lastErrorCode() != 0) {
    co_await ShowWarning(4, file.fileName);
    co_return false;
  }
  if (openWithMode(file) != 0) {
    co_await ShowWarning(5, file.fileName);
    co_return false;
  }
  co_return true;
}

// Incomplete keys are rebuilt if the user agrees; the file is then opened
// again and whatever that open reports is final. None: the program ended.
QCoro::Task<std::optional<int>> rebuildAndReopen(DataFile& file) {
  const int answer = co_await ShowWarning(2, file.fileName);
  if (answer != kYesButton) co_return std::nullopt;
  statements::BuildAll(file);
  if (zdb::lastErrorCode() != 0) {
    co_await ShowWarning(3, file.fileName);
    co_return std::nullopt;
  }
  co_return openWithMode(file);
}

}  // namespace

QCoro::Task<bool> OpenDataFile(DataFile& file) {
  int error = openWithMode(file);
  if (error == zdb::kOk || error == zdb::kFileAlreadyOpen) co_return true;
  if (error == zdb::kFileNotFound) {
    const bool opened = co_await createAndOpen(file);
    co_return opened;
  }
  if (error == zdb::kInvalidRecordDeclaration) {
    co_await ShowWarning(1, file.fileName);
    co_return false;
  }
  if (error == zdb::kKeyFileMustBeRebuilt) {
    const std::optional<int> reopened = co_await rebuildAndReopen(file);
    if (!reopened) co_return false;
    error = *reopened;
  }
  // Every other error, and whatever the reopen after a rebuild reports.
  if (error == zdb::kOk) co_return true;
  co_await ShowWarning(30, file.fileName);
  co_await runtime::halt(QStringLiteral("Disk Error"));
  co_return false;
}

}  // namespace data
