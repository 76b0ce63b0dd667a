// FileUse: how a procedure counts itself in and out of its data files. Entering
// opens each listed file whose use count is 0 (through OpenDataFile) and adds
// one to its count, in the order given; when the FileUse goes (every way out
// of the procedure) it counts out of them in the same order, and the last one
// out of a file closes it.
//
//   FileUse files;
//   if (!co_await files.enter(ASSOC, RELATIONS, zorb)) co_return;
#pragma once

#include <concepts>
#include <vector>

#include <qcoro/qcorotask.h>

#include "data/data_file.h"

namespace data {

class FileUse {
 public:
  FileUse() = default;
  FileUse(const FileUse&) = delete;
  FileUse& operator=(const FileUse&) = delete;
  ~FileUse() { release(); }

  // True when every file is open and counted in. On false the program is
  // ending (only tests get to see it): the files counted in so far stay
  // counted until release.
  QCoro::Task<bool> enter(std::vector<DataFile*> files);
  template <typename... Files>
    requires(std::derived_from<Files, DataFile> && ...)
  QCoro::Task<bool> enter(Files&... files) {
    return enter(std::vector<DataFile*>{&files...});
  }

  // Counts out of every file entered, in the order they were entered.
  void release();

 private:
  std::vector<DataFile*> entered_;
};

}  // namespace data
