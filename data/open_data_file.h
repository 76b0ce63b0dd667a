// OpenDataFile: the shared open of a data file. It opens the file for reading
// and writing without sharing restriction, creates a missing file empty,
// rebuilds damaged keys when the user agrees, and ends the program with a
// message when the file cannot be used at all.
#pragma once

#include <qcoro/qcorotask.h>

#include "data/data_file.h"

namespace data {

// Read/write access, deny none: other programs may use the file at once.
inline constexpr unsigned kOpenMode = 0x42;

// True once the file is open. On an unusable file it ends the program; it
// returns false only where the halt's exit has been replaced (tests).
QCoro::Task<bool> OpenDataFile(DataFile& file);

}  // namespace data
