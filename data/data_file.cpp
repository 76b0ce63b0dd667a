/*
 * Turns a compact list of fields, keys and memos into a full file declaration. The field list is
 * encoded as a record descriptor for the base, parsed back into fields, and reduced to the runs
 * that clearing fills. Keys and memos are then added in list order, which the indexes in KeyRef
 * and MemoRef rely on.
 */
#include "data/data_file.h"

#include <algorithm>

#include "data/field.h"
#include "zdb/row_fields.h"

namespace data {

namespace {

zdb::Bytes descriptorOf(std::string_view prefix, std::span<const Field* const> fields) {
  zdb::RecordDescriptorBuilder builder(std::string(prefix) + ":RECORD");
  for (const Field* f : fields) {
    if (f->type == zdb::kString) {
      builder.text(zdb::kString, f->offset, f->name, f->length);
    } else {
      builder.field(f->type, f->offset, f->name);
    }
  }
  return builder.finish();
}

std::vector<zdb::FieldDescriptor> parsed(const zdb::FileDeclaration& d) {
  std::vector<zdb::FieldDescriptor> fields;
  zdb::parseRecordDescriptor(d.recordDescriptor, d.recordLength, fields);  // checked by the data tests
  return fields;
}

}  // namespace

// Members initialise in the order the struct declares them, so fields must stay ahead of
// emptyRecord, which is computed from it. The parameter is called fieldList so that fields here
// means the member.
DataFile::DataFile(std::string_view label, std::string_view prefix, std::string fileName, std::uint8_t attributes,
                   std::uint32_t recordLength, std::span<const Field* const> fieldList,
                   std::initializer_list<KeySpec> keySpecs, std::initializer_list<MemoSpec> memoSpecs)
    : zdb::FileDeclaration(std::move(fileName), attributes, recordLength, descriptorOf(prefix, fieldList)),
      label(label),
      fields(parsed(*this)),
      emptyRecord(zdb::emptyRunsOf(fields)) {
  for (const KeySpec& k : keySpecs) {
    std::vector<std::uint16_t> components;
    // Components go in as field numbers counted from 1: REL:BY_RELATION becomes 1, 2, 3.
    for (const Field* f : k.components) components.push_back(f->number);
    addKey(std::string(k.name), k.flags, std::move(components));
  }
  for (const MemoSpec& m : memoSpecs) addMemo(std::string(m.name), m.size);
  clearRecord(*this);
}

void clearRecord(DataFile& file) { zdb::clearRecord(file.emptyRecord, file.record); }

void clearMemos(DataFile& file) {
  // Overwrites in place, keeping size and storage, because window controls are bound to these
  // bytes.
  for (zdb::MemoDeclaration& memo : file.memos) std::fill(memo.buffer.begin(), memo.buffer.end(), ' ');
}

}  // namespace data
