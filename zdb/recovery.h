// Recovering a flush that was interrupted after its pending area was
// committed: the pending frames become the relocation list, the new header is
// taken from the area, and the new state is kept (committed) or abandoned.
// A writer (ZdbFile::writesHome) then copies the frames home and clears the
// pending bounds; anyone else changes nothing on disk and reads through the
// relocation list until a refresh under the writer lock settles the area.
#pragma once

namespace zdb {

struct ZdbFile;

// file.header is the disk header with pending bounds. Returns 0 or an error.
int recoverPendingArea(ZdbFile& file);
// Writer side: copies every relocated frame home, writes the header with the
// pending bounds cleared, empties the relocation list. Returns 0 or the error
// word.
int copyPendingFramesHome(ZdbFile& file);

}  // namespace zdb
