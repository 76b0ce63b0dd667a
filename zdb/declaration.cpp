/*
 * Builds a file's declaration and appends its keys and memos, zero-filling the record buffer and
 * filling memo buffers with spaces.
 */
#include "zdb/declaration.h"

#include <utility>

namespace zdb {

FileDeclaration::FileDeclaration(std::string fileName, std::uint8_t attributes, std::uint32_t recordLength,
                                 Bytes recordDescriptor)
    : fileName(std::move(fileName)),
      attributes(attributes),
      recordLength(recordLength),
      recordDescriptor(std::move(recordDescriptor)),
      record(recordLength, 0) {}

KeyDeclaration& FileDeclaration::addKey(std::string name, std::uint8_t flags, std::vector<std::uint16_t> components) {
  // The stored pointer relies on the declaration staying in place, which its deleted copy
  // operations enforce.
  keys.push_back(KeyDeclaration{std::move(name), std::nullopt, flags, std::move(components), this});
  // A later addKey may reallocate the vector and leave this reference dangling.
  return keys.back();
}

MemoDeclaration& FileDeclaration::addMemo(std::string name, std::uint16_t size, std::uint16_t flags) {
  memos.push_back(MemoDeclaration{std::move(name), std::nullopt, size, flags, Bytes(size, ' ')});
  return memos.back();
}

}  // namespace zdb
