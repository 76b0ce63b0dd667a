// Until the data layer's OpenDataFile joins, the files are opened here
// directly: read/write, deny none, created empty when missing.
#include "browse/file_use.h"

#include "zdb/engine_error.h"
#include "zdb/error_codes.h"
#include "zdb/statements.h"

namespace browse {

namespace {
constexpr std::int32_t kReadWriteDenyNone = 0x42;
}

bool useFile(data::DataFile& file) {
  if (file.useCount == 0) {
    statements::Open(file, kReadWriteDenyNone);
    if (zdb::lastErrorCode() == zdb::kFileNotFound) {
      statements::Create(file);
      if (zdb::lastErrorCode() != 0) return false;
      statements::Open(file, kReadWriteDenyNone);
    }
    if (zdb::lastErrorCode() != 0) return false;
  }
  ++file.useCount;
  return true;
}

void releaseFile(data::DataFile& file) {
  if (file.useCount <= 0) return;
  if (--file.useCount == 0) statements::Close(file);
}

}  // namespace browse
