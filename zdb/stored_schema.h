// The schema a table was created with, rebuilt from its stored definition
// alone (no application declaration), for the tools that read any ZDB file.
// The file does not record whether a table stores OEM text: the caller says.
#pragma once

#include <optional>

#include "zdb/definition_stream.h"
#include "zdb/table_schema.h"

namespace zdb {

// None when the definition does not hold together: a field whose number is
// not its place or that lies outside the record, a key naming a field the
// definition does not have, more keys or memos than a table can have.
std::optional<TableSchema> schemaOfDefinition(const TableDefinition& definition, bool oem);

}  // namespace zdb
