// The ordered reader: a view over one file in the order of one key that keeps
// its own current record, so that other statements on the same file (other
// threads, the forms) do not move it. Every read first puts the file's
// sequence back where the reader stands; memos are skipped on reads for files
// that have them.
//
// Starting closes the reader, sets the key order to its start (or to the key
// value in the record buffer) and opens it again. Without a current record
// (after reget, forget, or a start that read nothing) the position is blank
// and answers error 33 "Record Not Available".
#pragma once

#include <string>
#include <string_view>

#include "zdb/declaration.h"

namespace runtime {

class OrderedReader {
 public:
  OrderedReader(zdb::FileDeclaration& file, const zdb::KeyDeclaration& key) : file_(file), key_(key) {}

  void open(int accessMode = 0x22);
  void close();

  void startAtBeginning();
  void startAtValue();
  // Both leave the error code of the read: false when it is not 0.
  bool next();
  bool previous();
  std::string position();
  // The next read in either direction returns the record at `position` itself.
  void reset(std::string_view position);
  bool reget(std::string_view position);
  void forget();

 private:
  enum class Start { kNone, kFresh, kCurrent };
  bool read(bool forward);

  zdb::FileDeclaration& file_;
  const zdb::KeyDeclaration& key_;
  bool open_ = false;
  int accessMode_ = 0x22;
  Start start_ = Start::kNone;
  std::string current_;  // the key position string of the current record, empty for none
};

}  // namespace runtime
