// The program's open ZDB files, one ZdbFile per path (paths compared exactly),
// shared by every table of that file and counted by reference.
#pragma once

#include <string>

#include "zdb/function_ref.h"
#include "zdb/posix_file.h"

namespace zdb {

struct ZdbFile;

// The file of that path, opened with `mode` if the program has none yet.
// Null on failure, with `error` the DOS error or 36.
ZdbFile* attachFile(const std::string& path, OpenMode mode, int& error);
// Counts one reference out; the last one closes the file (flush first).
void detachFile(ZdbFile& file);
// The file of that path if the program has it open.
ZdbFile* openedFile(const std::string& path);
void forEachOpenedFile(FunctionRef<void(const ZdbFile&)> visit);

// False once the registry itself has been destroyed at program exit: table
// objects discarded after that must not touch any file.
bool engineAlive();

}  // namespace zdb
