// The entry image of a record: a byte copy of a file's record buffer and of
// each of its memo buffers, in the order of the file. Forms take one when they
// start; the checked update compares the stored record with it. Put back, an
// image makes the buffers hold again what they held when it was taken.
#pragma once

#include <vector>

#include "data/data_file.h"
#include "zdb/record.h"

namespace data {

struct EntryImage {
  zdb::Bytes record;
  std::vector<zdb::Bytes> memos;

  bool operator==(const EntryImage&) const = default;
};

EntryImage takeEntryImage(const DataFile& file);
void putEntryImage(DataFile& file, const EntryImage& image);

}  // namespace data
