#include "data/entry_image.h"

namespace data {

EntryImage takeEntryImage(const DataFile& file) {
  EntryImage image{file.record, {}};
  for (const zdb::MemoDeclaration& memo : file.memos) image.memos.push_back(memo.buffer);
  return image;
}

void restoreEntryImage(DataFile& file, const EntryImage& image) {
  file.record = image.record;
  for (std::size_t i = 0; i < file.memos.size() && i < image.memos.size(); ++i) file.memos[i].buffer = image.memos[i];
}

}  // namespace data
