// The settings of the checked update and delete of each data file: the key
// that finds the record again, the record bytes compared, the memos compared
// (in order) and the label named in the messages.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "data/data_file.h"
#include "data/field.h"

namespace data {

struct CheckedUpdateSettings {
  DataFile* file;
  KeyRef key;
  std::uint32_t recordLength;
  std::vector<MemoRef> memos;
  std::string_view label;
};

// The settings of `file`, one of the five data files.
const CheckedUpdateSettings& checkedUpdateSettings(const DataFile& file);

}  // namespace data
