/*
 * Copies the record and memo buffers out to an image and back into the same storage.
 */
#include "data/entry_image.h"

#include <algorithm>

namespace data {

EntryImage takeEntryImage(const DataFile& file) {
  EntryImage image{file.record, {}};
  // Keeps the file's memo order, since the checked update looks memos up in the image by
  // MemoRef::index.
  for (const zdb::MemoDeclaration& memo : file.memos) image.memos.push_back(memo.buffer);
  return image;
}

namespace {

// In place: windows are bound to the buffers' bytes.
void copyInto(zdb::Bytes& buffer, const zdb::Bytes& bytes) {
  // The shorter length wins: an 86-byte image put into a 140-byte buffer leaves the last 54 bytes
  // as they were.
  std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size()), buffer.begin());
}

}  // namespace

void putEntryImage(DataFile& file, const EntryImage& image) {
  copyInto(file.record, image.record);
  for (std::size_t i = 0; i < file.memos.size() && i < image.memos.size(); ++i)
    copyInto(file.memos[i].buffer, image.memos[i]);
}

}  // namespace data
