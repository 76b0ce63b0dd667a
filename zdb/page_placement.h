// Where pages stand in the file: the size classes and their regions, placing
// a page in the region of its frame's class (making room below or above),
// freeing a slot, relocating a page (and the one reference to it), and
// compacting the regions so that no whole-page gap is left between them.
#pragma once

#include <cstdint>

namespace zdb {

struct ZdbFile;
struct ZdbHeader;
struct ZdbPage;

// The class k (1..59) whose region holds page `number`, or 0 when no region
// holds it (negative numbers, gaps, numbers off the class's grid).
int classOfPage(const ZdbHeader& header, std::int32_t number);
int pagesInRegion(const ZdbHeader& header, int k);

// Gives page `number` (cached or spilled) a slot in region k (nothing
// changes when it already has one).
void placePage(ZdbFile& file, std::int32_t number, int k);
void placePage(ZdbFile& file, ZdbPage& page, int k);
// Releases slot `number` of region k: the region's last page moves into it.
void freeSlot(ZdbFile& file, int k, std::int32_t number);
// Moves page `from` to number `to` and fixes the root number or the parent's
// child number that refers to it. A spilled page moves where it is, in the
// spill store.
void relocatePage(ZdbFile& file, std::int32_t from, std::int32_t to);
// Notes, for each spilled child of an index page in memory, that page as
// its parent: a spilled page that moves then finds its parent without its
// frame read back to search for its first key.
void noteParentsOfSpilledChildren(ZdbFile& file);
// Closes the gaps below regions 2..59.
void compactRegions(ZdbFile& file);

}  // namespace zdb
