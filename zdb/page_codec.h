// Turning a page's records into frame bytes and back: record packing with
// shared prefixes, then a run-length code, kept only when it saves a whole
// 256-byte unit. These bytes are the file format.
//
// Every failure is an internal error (zdb::failCheck). A damaged frame is
// reported, never read out of bounds: 1462 when the header does not fit the
// frame it came in (frame shorter than the header or the child slots,
// storedLength past the frame, lengths that contradict each other), 1587 when
// the packed or compressed bytes inside do not decode to exactly
// packedLength bytes and recordCount well-formed records.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zdb/page_records.h"
#include "zdb/record.h"

namespace zdb {

inline constexpr std::size_t kPageHeaderLength = 13;
inline constexpr std::size_t kChildSlotLength = 4;
inline constexpr std::size_t kPageUnit = 256;
inline constexpr std::size_t kMaxFrameLength = 59 * kPageUnit;  // 15104
inline constexpr std::uint8_t kFramePadding = 0xB0;

// The 13-byte page header (little-endian fields).
struct ZdbPageHeader {
  std::uint32_t homeOffset = 0;    // offset 0
  std::uint16_t storedLength = 0;  // offset 4
  std::uint16_t packedLength = 0;  // offset 6
  std::uint16_t sizeEstimate = 0;  // offset 8
  std::uint16_t recordCount = 0;   // offset 10
  std::uint8_t level = 0;          // offset 12
};

// A frame shorter than the header is internal error 1462.
ZdbPageHeader readPageHeader(ByteView frame);
// Writes the 13 header bytes at `frame`.
void writePageHeader(const ZdbPageHeader& header, std::uint8_t* frame);

// Header plus child slots: 13, + 4 per record on an index page (level > 0).
std::size_t headerLengthOf(std::uint8_t level, std::size_t recordCount);

// sizeEstimate = 13 + sum(totalLength + 5), + 4 per record on an index page.
std::size_t sizeEstimateOf(const PageRecords& records, std::uint8_t level);

// Record packing (bytes written after the header and child numbers): writes
// at `out`, which has room for packedBound(records) bytes, and returns the
// bytes written.
std::size_t packedBound(const PageRecords& records);
std::size_t packRecords(const PageRecords& records, std::uint8_t* out);
// The same for the records [from, end), packed as they are after the
// records before them (bound: packedBound(records)).
std::size_t packRecords(const PageRecords& records, std::size_t from, std::size_t end, std::uint8_t* out);
// Unpacks `count` records into `records`, replacing what it held but keeping
// its buffers where they are large enough; must consume `packed` exactly
// (internal error 1587). expectedBytes, the records' total length if known,
// sizes the buffer.
void unpackRecords(ByteView packed, std::size_t count, std::size_t expectedBytes, PageRecords& records);
// The same from the run-length code of `packedSize` packed bytes; a damaged
// code is internal error 1587 too.
void unpackRunLengthRecords(ByteView code, std::size_t packedSize, std::size_t count, std::size_t expectedBytes,
                            PageRecords& records);

// The run-length code. compressRun writes the code of `input` at `out`,
// which has room for codeBound(input.size()) bytes, and returns its length;
// nothing (and `out` unspecified) when the input has no run of four or more
// equal bytes, or when the code would be longer than `limit`.
std::size_t codeBound(std::size_t inputLength);
std::optional<std::size_t> compressRun(ByteView input, std::uint8_t* out, std::size_t limit);
// Where a coder can take up the code again: the input it has coded and the
// code it wrote for it, nothing pending (just after a run, or at the start).
struct CodeResume {
  std::size_t inputPosition = 0;
  std::size_t codeLength = 0;
};
// compressRun over `input` whose first from.inputPosition bytes are coded
// already, their code (from.codeLength bytes) at `out`: the same code as
// compressRun's, written after them; `limit` counts the whole code.
std::optional<std::size_t> compressRunFrom(ByteView input, CodeResume from, std::uint8_t* out, std::size_t limit);
// In a code compressRun wrote, the last place after a run that ends before
// input byte `position` (the start when none does): a coder given input
// whose first `position` bytes are the same takes up the same code there.
CodeResume lastRunEndBefore(ByteView code, std::size_t position);
// expandRun writes the `length` bytes `code` expands to at `out`, which has
// room for kWideCopy (16) bytes more; a code that does not produce exactly them
// is internal error 1587 (RunLengthSource expands it piece by piece).
void expandRun(ByteView code, std::uint8_t* out, std::size_t length);

// encodePage: a frame of k * 256 bytes (k = 1..59), padded with 0xB0. The
// child page numbers of an index page are left as zero slots: they are written
// when the frame is written (the page may still move), by writeChildNumbers.
// homeOffset is 0 here.
// Internal errors 1644 (packed longer than sizeEstimate), 1662 (over 15104).
Bytes encodePage(const PageRecords& records, std::uint8_t level, std::uint16_t sizeEstimate);
// A frame this code made of the page earlier, whose first `records` records
// are still the page's first ones (0: none is, and the frame is not used),
// and whose last `lastRecords` are its last ones, after the same records.
struct EarlierFrame {
  ByteView frame;
  std::size_t records = 0;
  std::size_t lastRecords = 0;
};
// The same frame, the bytes of the records the earlier frame still holds
// taken from it: a page that gains a record or two between flushes is
// packed again only between the first and the last that changed, and coded
// again from the first.
Bytes encodePage(const PageRecords& records, std::uint8_t level, std::uint16_t sizeEstimate, EarlierFrame earlier);

// Fills the child slots of an encoded index-page frame, one per record in
// record order; a count that differs from the header's recordCount, or a frame
// too short for the slots, is internal error 1462.
void writeChildNumbers(std::span<std::uint8_t> frame, const std::vector<std::int32_t>& children);

// The frame of a page whose body (the bytes after the header and child
// slots: its packed records, or their code when shorter) was kept as read,
// with `packedBodyLength` packed bytes: the header around it, the child
// slots zero (filled when written) and the padding, as encodePage makes them.
Bytes frameAround(ByteView body, std::size_t packedBodyLength, std::uint8_t level, std::size_t recordCount,
                  std::uint16_t sizeEstimate);

// The header of a frame, checked against the frame it came in (1462, see above).
ZdbPageHeader checkedPageHeader(ByteView frame);
// The child numbers of an index page's frame, one per record (none for a
// leaf), from a frame whose header was checked.
void readChildNumbers(ByteView frame, const ZdbPageHeader& header, std::vector<std::int32_t>& children);
// The records' total length a sound header's estimate gives (0 when it
// cannot be right): a hint for the buffer decoding fills.
std::size_t recordBytesOf(const ZdbPageHeader& header);

struct DecodedPage {
  ZdbPageHeader header;
  PageRecords records;
  std::vector<std::int32_t> children;  // index pages: one per record
};
// Decodes a frame; a damaged frame is an internal error (1462 or 1587, see
// above), never a crash. Checking the frame's size class against its region is
// the reader's (readFrame, 1462).
DecodedPage decodePage(ByteView frame);
// The same into existing containers, whose contents are replaced and whose
// buffers are reused: the page cache decodes into an evicted page's storage.
// After a failure their contents are unspecified.
ZdbPageHeader decodePage(ByteView frame, PageRecords& records, std::vector<std::int32_t>& children);

}  // namespace zdb
