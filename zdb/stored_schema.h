// The schema a table was created with, rebuilt from its stored definition
// alone (no application declaration), for the tools that read any ZDB file.
// The file does not record whether a table stores OEM text: the caller says.
#pragma once

#include <optional>

#include "zdb/definition_stream.h"
#include "zdb/table_schema.h"

namespace zdb {

// None when a key names a field the definition does not have.
std::optional<TableSchema> schemaOfDefinition(const TableDefinition& definition, bool oem);

}  // namespace zdb
