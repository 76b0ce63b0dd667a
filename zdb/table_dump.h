// A text listing of a ZDB file for people: its tables with their definitions
// (fields, keys, memos), every row field by field, and the memo texts. Text is
// shown as stored, bytes outside printable ASCII as \xNN.
#pragma once

#include <ostream>
#include <string>

namespace zdb {

// 0, or the error that kept the file or a table's definition from being read
// (a message is written; an empty file is one).
int dumpZdbFile(const std::string& path, std::ostream& out);

}  // namespace zdb
