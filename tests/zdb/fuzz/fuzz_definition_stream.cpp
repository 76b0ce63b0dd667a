// libFuzzer target: the input is a table definition stream, read and compared
// with each of the program's declarations, as an open does. A stream that reads
// back must write out to the same bytes.
#include <cstdlib>

#include "data/file_list.h"
#include "zdb/definition_stream.h"
#include "zdb/internal_error.h"
#include "zdb/table_schema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zdb::ByteView stream(data, size);
  const std::optional<zdb::TableDefinition> definition = zdb::readDefinitionStream(stream);
  if (definition && zdb::writeDefinitionStream(*definition) != zdb::Bytes(data, data + size)) std::abort();
  for (data::DataFile* file : data::kDataFiles) {
    zdb::TableSchema schema;
    if (zdb::buildTableSchema(*file, schema) != 0) std::abort();
    const int result = zdb::compareDefinition(stream, schema);
    if (result != 0 && result != 47) std::abort();
  }
  return 0;
}
