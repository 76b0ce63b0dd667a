// Moving frames between the page cache and the file: raw transfers (through
// the owner key when there is one), reading a page's frame from its region
// (or from the pending area when the relocation list says so), and writing a
// page's frame in one of the flush's three modes.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "zdb/record.h"

namespace zdb {

struct ZdbFile;
struct ZdbPage;

// A read the operating system refused. It has already been reported as
// error 330 ("disk read failure"); the entry point turns it into a failed
// operation.
class DiskReadFailure : public std::runtime_error {
 public:
  DiskReadFailure() : std::runtime_error("disk read failure") {}
};

// Raw transfers; with an owner key the count must be a multiple of 64
// (internal errors 2519 on read, 2535 on write). readAt returns the bytes
// read (short at end of file) and throws DiskReadFailure on an I/O error.
// writeAt returns false and leaves the DOS error in the error word; once the
// word is set, writes are skipped until the flush clears it.
std::size_t readAt(ZdbFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t count);
bool writeAt(ZdbFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t count);

// The frame of placed page `number` (>= 0), checked against its region's class.
Bytes readFrame(ZdbFile& file, std::int32_t number);

enum class WriteMode { place, pending, home };
// place: encode the page if needed and place it in its frame's class.
// pending: write below the committed end to the pending area, else home.
// home: write at the home offset. A page written home stays cached as a
// clean page (dropped if the write failed).
// Returns the offset written (0 for place).
std::uint64_t writeFrame(ZdbFile& file, ZdbPage& page, WriteMode mode);
// The header frame, in mode pending (to the pending area) or home (offset 0).
std::uint64_t writeHeaderFrame(ZdbFile& file, WriteMode mode);

bool setFileLength(ZdbFile& file, std::uint64_t length);

inline std::uint64_t homeOffsetOf(std::int32_t number) { return static_cast<std::uint64_t>(number) * 256 + 512; }

}  // namespace zdb
