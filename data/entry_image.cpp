#include "data/entry_image.h"

namespace data {

EntryImage takeEntryImage(const DataFile& file) {
  EntryImage image{file.record, {}};
  for (const zdb::MemoDeclaration& memo : file.memos) image.memos.push_back(memo.buffer);
  return image;
}

}  // namespace data
