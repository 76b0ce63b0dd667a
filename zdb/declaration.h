// The file declaration ("file control block"): everything an application tells
// the engine about one file, and the buffers they share. One lives per file for
// the whole run; every procedure and the engine work on the same one.
//
// The engine keeps its table object for the declaration in `table`; this
// header knows nothing of its layout, the driver fills the slot and supplies
// the function that discards it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zdb/record.h"

namespace zdb {

class ZdbTable;

struct ZdbTableDeleter {
  void (*discard)(ZdbTable*) = nullptr;
  void operator()(ZdbTable* table) const {
    if (discard != nullptr) discard(table);
  }
};
using ZdbTableSlot = std::unique_ptr<ZdbTable, ZdbTableDeleter>;

// File attribute flags.
enum FileAttribute : std::uint8_t {
  kMayCreate = 1,    // the engine may create the file when asked to
  kOemCharSet = 2,   // text is stored in the OEM character set
};

// Key flags: this byte is stored in the table definition.
enum KeyFlag : std::uint8_t {
  kKeyDuplicates = 1,
  kKeyOptional = 2,
  kKeyCaseInsensitive = 4,
  kKeyFlag8 = 8,    // stored and compared only
  kKeyFlag16 = 16,  // stored and compared only
  kKeyNotMaintained = 32,
  kKeyDynamic = 64,
};

// A key component is a field number (1 for the first field) with this bit
// set for a descending component.
inline constexpr std::uint16_t kDescending = 0x8000;

// Memo flag: the memo holds binary data, never converted to OEM.
inline constexpr std::uint16_t kMemoBinary = 2;

struct FileDeclaration;

struct KeyDeclaration {
  std::string name;                         // with the prefix, as "ZOR:KEY_LAST_NAME"
  std::optional<std::string> externalName;  // none for this application's keys
  std::uint8_t flags = 0;
  std::vector<std::uint16_t> components;
  FileDeclaration* file = nullptr;          // the file the key belongs to
};

struct MemoDeclaration {
  std::string name;  // with the prefix, as "ZOR:COMMENTS"
  std::optional<std::string> externalName;
  std::uint16_t size = 0;
  std::uint16_t flags = 0;
  Bytes buffer;  // the memo's text, `size` bytes, shared like the record buffer
};

struct FileDeclaration {
  FileDeclaration(std::string fileName, std::uint8_t attributes, std::uint32_t recordLength, Bytes recordDescriptor);
  FileDeclaration(const FileDeclaration&) = delete;
  FileDeclaration& operator=(const FileDeclaration&) = delete;

  KeyDeclaration& addKey(std::string name, std::uint8_t flags, std::vector<std::uint16_t> components);
  MemoDeclaration& addMemo(std::string name, std::uint16_t size, std::uint16_t flags = 0);

  bool has(FileAttribute attribute) const { return (attributes & attribute) != 0; }

  std::string driver = "ZDB";
  std::string fileName;    // as stored, without a directory; not terminated
  std::string owner;       // empty: no owner text
  std::string driverText;  // empty: no further driver text
  std::uint8_t attributes = 0;
  std::uint32_t recordLength = 0;
  Bytes recordDescriptor;
  std::vector<KeyDeclaration> keys;
  std::vector<MemoDeclaration> memos;
  Bytes record;  // the shared record buffer, recordLength bytes

  // The engine's table object, once it made one. Declared last so that it goes
  // first: the engine may still look at the buffers while discarding it.
  ZdbTableSlot table;
};

}  // namespace zdb
