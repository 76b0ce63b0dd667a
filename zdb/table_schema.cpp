/*
 * Turns an application's file declaration into checked field, memo and key descriptors, and the
 * text of a dynamic key into components over those fields. Fields are parsed before keys, because
 * key components are resolved against them. Declared and dynamic keys both go through componentOf,
 * which copies the field's type and place, so a component can be used without the field list.
 * Failures come back as error codes with the output emptied.
 */
#include "zdb/table_schema.h"

#include <algorithm>

#include "zdb/error_codes.h"

namespace zdb {

namespace {

// Needs schema.oem and schema.fields filled in. buildSchema has limited the keys to 240, so the
// number is at most 239 and fits its byte.
int buildKey(const KeyDeclaration& declared, std::size_t number, const TableSchema& schema, KeyDescriptor& key) {
  key.name = declared.name;
  key.externalName = declared.externalName;
  key.flags = declared.flags;
  key.number = static_cast<std::uint8_t>(number);
  key.charSet = schema.oem ? charset::CharSet::kOem : charset::CharSet::kAnsi;
  for (std::uint16_t component : declared.components) {
    // A declared component is a 1-based field number with kDescending as a flag on top:
    // kDescending | 3 means fields[2], descending. 0 names no field and is refused before the
    // subtraction below.
    const std::uint16_t fieldNumber = component & ~kDescending;
    if (fieldNumber == 0 || fieldNumber > schema.fields.size()) return kInvalidRecordDeclaration;
    const FieldDescriptor& field = schema.fields[fieldNumber - 1];
    if (field.isArray()) return kInvalidFieldTypeDescriptor;
    key.components.push_back(componentOf(field, (component & kDescending) != 0));
  }
  return kOk;
}

int buildSchema(const FileDeclaration& declaration, TableSchema& schema) {
  // The limit is tested before the length is narrowed to 16 bits below, where a larger value would
  // be cut to a wrong one.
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
  schema.textRuns = textRunsOf(schema.fields);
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

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  // Given both ends, std::equal also compares the lengths, so a name that is merely the start of
  // another does not match.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return charset::toUpper(static_cast<std::uint8_t>(x), charset::CharSet::kAnsi) ==
           charset::toUpper(static_cast<std::uint8_t>(y), charset::CharSet::kAnsi);
  });
}

// The result points into schema.fields and lasts only while that vector is unchanged.
const FieldDescriptor* fieldNamed(const TableSchema& schema, std::string_view name) {
  for (const FieldDescriptor& f : schema.fields) {
    if (sameNameIgnoringCase(f.name, name)) return &f;
  }
  return nullptr;
}

}  // namespace

KeyComponent componentOf(const FieldDescriptor& field, bool descending) {
  return KeyComponent{field.number, field.type, field.offset, field.size, descending};
}

// "-Name, +City" first loses its blank; "-Name" then gives Name descending, and "+City", with no
// comma after it, ends the loop ascending. An empty text or a trailing comma leaves an empty name
// and fails.
int parseDynamicComponents(const TableSchema& schema, std::string_view text, std::vector<KeyComponent>& components) {
  components.clear();
  // rest and name are views into this string, so it must outlive the loop.
  std::string blankless;
  for (char c : text) {
    if (c != ' ') blankless.push_back(c);
  }
  std::string_view rest = blankless;
  for (;;) {
    const std::size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    bool descending = false;
    if (!name.empty() && (name[0] == '+' || name[0] == '-')) {
      descending = name[0] == '-';
      name.remove_prefix(1);
    }
    const FieldDescriptor* field = name.empty() ? nullptr : fieldNamed(schema, name);
    if (field == nullptr) {
      components.clear();
      return kInvalidIndexString;
    }
    components.push_back(componentOf(*field, descending));
    if (comma == std::string_view::npos) return kOk;
    rest.remove_prefix(comma + 1);
  }
}

int buildTableSchema(const FileDeclaration& declaration, TableSchema& schema) {
  // The build appends to the vectors, so leftovers of an earlier schema have to go first.
  schema = TableSchema{};
  const int error = buildSchema(declaration, schema);
  if (error != kOk) schema = TableSchema{};  // a failed build leaves nothing half made
  return error;
}

}  // namespace zdb
