/*
 * Opens files on their first use and closes them on their last, with the counts kept in the
 * DataFile objects so that separate FileUse objects share them.
 */
#include "data/file_use.h"

#include "data/open_data_file.h"
#include "zdb/statements.h"

namespace data {

QCoro::Task<bool> FileUse::enter(std::vector<DataFile*> files) {
  for (DataFile* file : files) {
    if (file->useCount == 0) {
      const bool opened = co_await OpenDataFile(*file);
      if (!opened) co_return false;
    }
    // Counted after the open succeeds, so a file that failed to open is not counted out later.
    ++file->useCount;
    entered_.push_back(file);
  }
  co_return true;
}

void FileUse::release() {
  for (DataFile* file : entered_) {
    if (--file->useCount == 0) statements::Close(*file);
  }
  // Emptying the list makes a second release, such as the destructor's, do nothing.
  entered_.clear();
}

}  // namespace data
