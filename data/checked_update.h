// UpdateChecked and DeleteChecked: the way the forms finish a change or a
// delete. Both find the record again by its position in the file's first key
// inside a one-file transaction; a change is written only if the stored
// record and its memos are still the form's entry image, so a change made
// meanwhile by another program or station is never overwritten.
#pragma once

#include <qcoro/qcorotask.h>

#include <string>

#include "data/data_file.h"
#include "data/entry_image.h"

namespace data {

// Writes the record buffer and memo buffers (the user's version) over the
// record last read from `file`, if the stored record still equals `entry`.
// 0: written. 1: refused or failed, after a warning; the buffers then hold
// the version now stored when another station changed the record, what the
// failed re-read left when it was deleted or its key moved, and the user's
// version when the write itself failed.
QCoro::Task<int> UpdateChecked(DataFile& file, EntryImage entry);

// Where the record last read from `file` stands in its first key, taken
// when the delete is asked for: other threads may read the same file's
// record before the user confirms it.
std::string RecordPosition(DataFile& file);

// Deletes the record at `position` (RecordPosition) from `file`. 0: deleted;
// 1: failed, after a warning.
QCoro::Task<int> DeleteChecked(DataFile& file, std::string position);

}  // namespace data
