#include "zdb/table_schema.h"

#include "zdb/error_codes.h"

namespace zdb {

namespace {

int buildKey(const KeyDeclaration& declared, std::size_t number, const TableSchema& schema, KeyDescriptor& key) {
  key.name = declared.name;
  key.externalName = declared.externalName;
  key.flags = declared.flags;
  key.number = static_cast<std::uint8_t>(number);
  key.charSet = schema.oem ? charset::CharSet::kOem : charset::CharSet::kAnsi;
  for (std::uint16_t component : declared.components) {
    const std::uint16_t fieldNumber = component & ~kDescending;
    if (fieldNumber == 0 || fieldNumber > schema.fields.size()) return kInvalidRecordDeclaration;
    const FieldDescriptor& field = schema.fields[fieldNumber - 1];
    if (field.isArray()) return kInvalidFieldTypeDescriptor;
    key.components.push_back(componentOf(field, (component & kDescending) != 0));
  }
  return kOk;
}

int buildSchema(const FileDeclaration& declaration, TableSchema& schema) {
  if (declaration.recordLength > kMaxRecordSize || declaration.record.size() != declaration.recordLength) {
    return kInvalidRecordDeclaration;
  }
  if (declaration.keys.size() > kMaxKeys || declaration.memos.size() > kMaxMemos) return kInvalidRecordDeclaration;
  schema.recordLength = static_cast<std::uint16_t>(declaration.recordLength);
  schema.oem = declaration.has(kOemCharSet);

  if (int error = parseRecordDescriptor(declaration.recordDescriptor, declaration.recordLength, schema.fields);
      error != kOk) {
    return error;
  }
  for (const MemoDeclaration& memo : declaration.memos) {
    if (memo.buffer.size() != memo.size) return kInvalidRecordDeclaration;
    schema.memos.push_back(MemoDescriptor{memo.name, memo.externalName, memo.size, memo.flags});
  }
  for (std::size_t i = 0; i < declaration.keys.size(); ++i) {
    KeyDescriptor key;
    if (int error = buildKey(declaration.keys[i], i, schema, key); error != kOk) return error;
    schema.keys.push_back(std::move(key));
  }
  return kOk;
}

}  // namespace

KeyComponent componentOf(const FieldDescriptor& field, bool descending) {
  return KeyComponent{field.number, field.type, field.offset, field.size, descending};
}

int buildTableSchema(const FileDeclaration& declaration, TableSchema& schema) {
  schema = TableSchema{};
  const int error = buildSchema(declaration, schema);
  if (error != kOk) schema = TableSchema{};  // a failed build leaves nothing half made
  return error;
}

}  // namespace zdb
