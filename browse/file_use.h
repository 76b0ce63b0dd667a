// Counting a browse in and out of the data files it uses: the first user
// opens a file, the last one closes it.
#pragma once

#include "data/data_file.h"

namespace browse {

// False when the file cannot be opened; the count is then unchanged.
bool useFile(data::DataFile& file);
void releaseFile(data::DataFile& file);

}  // namespace browse
