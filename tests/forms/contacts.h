// Contacts put into and read back from the zorb file straight through the
// engine, and a second declaration of a data file that plays another station
// changing a record behind a form's back.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "data/zorb.h"
#include "tests/forms/form_test_support.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace formtest {

struct Contact {
  std::string lastName;
  std::string firstName;
  std::string comments;
  std::string image;
};

inline void putContactInBuffers(const Contact& contact) {
  data::clearRecord(data::zorb);
  data::clearMemos(data::zorb);
  data::ZOR_LAST_NAME.set(contact.lastName);
  data::ZOR_FIRST_NAME.set(contact.firstName);
  data::ZOR_COMMENTS.set(contact.comments);
  data::ZOR_IMAGE.set(contact.image);
}

inline int addContact(const Contact& contact) {
  OpenFile use(data::zorb);
  putContactInBuffers(contact);
  statements::Add(data::zorb);
  return zdb::lastErrorCode();
}

// Reads the contact into the buffers, as a browse does before Change or
// Delete; the file must be open.
inline bool readContact(const std::string& lastName) {
  data::clearRecord(data::zorb);
  data::ZOR_LAST_NAME.set(lastName);
  statements::GetByKey(data::zorb, data::ZOR_KEY_LAST_NAME);
  return zdb::lastErrorCode() == 0;
}

inline std::optional<Contact> storedContact(const std::string& lastName) {
  OpenFile use(data::zorb);
  if (!readContact(lastName)) return std::nullopt;
  return Contact{trimmed(data::ZOR_LAST_NAME.get()), trimmed(data::ZOR_FIRST_NAME.get()),
                 trimmed(data::ZOR_COMMENTS.get()), trimmed(data::ZOR_IMAGE.get())};
}

inline std::int32_t recordCount(data::DataFile& file) {
  OpenFile use(file);
  return statements::Records(file);
}

// The same file declared a second time, as another station has it.
class OtherStation {
 public:
  explicit OtherStation(const data::DataFile& file)
      : declaration_(file.fileName, file.attributes, file.recordLength, file.recordDescriptor) {
    for (const zdb::KeyDeclaration& key : file.keys) declaration_.addKey(key.name, key.flags, key.components);
    for (const zdb::MemoDeclaration& memo : file.memos) declaration_.addMemo(memo.name, memo.size, memo.flags);
    statements::Share(declaration_, 0x42);
  }
  ~OtherStation() { statements::Close(declaration_); }

  // Finds the record by the text at the start of the record (the first
  // key's field) and overwrites `length` bytes at `offset`.
  bool change(const std::string& keyText, std::size_t offset, const std::string& text) {
    std::fill(declaration_.record.begin(), declaration_.record.end(), ' ');
    std::copy(keyText.begin(), keyText.end(), declaration_.record.begin());
    statements::GetByKey(declaration_, declaration_.keys.front());
    if (zdb::lastErrorCode() != 0) return false;
    std::copy(text.begin(), text.end(), declaration_.record.begin() + static_cast<std::ptrdiff_t>(offset));
    statements::Put(declaration_);
    return zdb::lastErrorCode() == 0;
  }

 private:
  zdb::FileDeclaration declaration_;
};

}  // namespace formtest
