/*
 * Rebuilds a table's schema from its stored definition in one pass: fields first, then the text
 * runs taken from them, then memos and keys. The order matters, since a key's components are built
 * from the fields already in place. A definition that fails a check ends the work with nullopt, so
 * a caller never gets a half-built schema.
 */
#include "zdb/stored_schema.h"

#include "zdb/row_fields.h"

namespace zdb {

std::optional<TableSchema> schemaOfDefinition(const TableDefinition& definition, bool oem) {
  TableSchema schema;
  schema.recordLength = definition.recordLength;
  schema.oem = oem;
  // Key entries and memo chunks carry their key or memo number in one byte.
  if (definition.keys.size() > kMaxKeys || definition.memos.size() > kMaxMemos) return std::nullopt;
  for (const DefinitionField& stored : definition.fields) {
    // Keys and readers name a field by its number: it must be its place.
    if (stored.number != schema.fields.size()) return std::nullopt;
    FieldDescriptor field;
    field.type = stored.type;
    field.offset = stored.offset;
    field.name = stored.name.value_or("");
    if (stored.elementCount > 1) field.dimensions = {stored.elementCount};
    field.elementCount = stored.elementCount;
    field.size = stored.size;
    field.overlay = stored.overlay != 0;
    field.number = stored.number;
    field.declaredLength = stored.declaredLength;
    field.picture = stored.picture.value_or("");
    field.decimalDigits = stored.decimalDigits;
    field.decimalPlaces = stored.decimalPlaces;
    // The sum is made in size_t so that it cannot wrap in a narrower type. A field may end exactly
    // at the record's end: in a record of 100 bytes, offset 96 with size 4 passes and offset 97
    // does not.
    if (static_cast<std::size_t>(field.offset) + field.size > schema.recordLength) return std::nullopt;
    schema.fields.push_back(std::move(field));
  }
  schema.textRuns = textRunsOf(schema.fields);
  for (const DefinitionMemo& stored : definition.memos) {
    schema.memos.push_back(MemoDescriptor{stored.name.value_or(""), stored.externalName, stored.size, stored.flags});
  }
  for (std::size_t k = 0; k < definition.keys.size(); ++k) {
    const DefinitionKey& stored = definition.keys[k];
    KeyDescriptor key;
    key.name = stored.name.value_or("");
    key.externalName = stored.externalName;
    key.flags = stored.flags;
    key.number = static_cast<std::uint8_t>(k);
    key.charSet = oem ? charset::CharSet::kOem : charset::CharSet::kAnsi;
    for (const DefinitionComponent& component : stored.components) {
      // Checked before the number is used as an index; with 5 fields, 4 is the last a component
      // may name.
      if (component.field >= schema.fields.size()) return std::nullopt;
      key.components.push_back(componentOf(schema.fields[component.field], component.direction == 1));
    }
    schema.keys.push_back(std::move(key));
  }
  return schema;
}

}  // namespace zdb
