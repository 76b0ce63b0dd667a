// The file object: its raw transfers (through the owner key when there is
// one), the header read and written in one place, the temporary page
// numbers, and the small API the engine above the file layer uses.

#include "zdb/file_state.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zdb/error_codes.h"
#include "zdb/internal_error.h"

namespace zdb {

std::size_t readAt(ZdbFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  if (file.ownerKey && count % kOwnerBlock != 0) failCheck(2519);
  const std::int64_t n = file.dos.readAt(offset, buffer, count);
  if (n < 0) {
    reportRuntimeError("Error 330: disk read failure", file.name);
    throw DiskReadFailure();
  }
  if (file.ownerKey) file.ownerKey->apply(offset, buffer, static_cast<std::size_t>(n));
  return static_cast<std::size_t>(n);
}

bool writeAt(ZdbFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  if (file.ownerKey && count % kOwnerBlock != 0) failCheck(2535);
  if (offset < kHeaderLength) file.headerAtStart.known = false;
  file.frames.forgetRange(offset, count);
  if (file.dos.error() != kOk) return false;
  if (!file.ownerKey) return file.dos.writeAt(offset, buffer, count);
  file.ownerKey->apply(offset, buffer, count);
  const bool ok = file.dos.writeAt(offset, buffer, count);
  file.ownerKey->apply(offset, buffer, count);  // hand the caller its plain text back
  return ok;
}

bool writePiecesAt(ZdbFile& file, std::uint64_t offset, iovec* pieces, int count) {
  std::size_t length = 0;
  for (int i = 0; i < count; ++i) length += pieces[i].iov_len;
  file.frames.forgetRange(offset, length);
  return writePiecesLeavingFramesAt(file, offset, pieces, count);
}

bool writePiecesLeavingFramesAt(ZdbFile& file, std::uint64_t offset, iovec* pieces, int count) {
  if (offset < kHeaderLength) file.headerAtStart.known = false;
  if (file.dos.error() != kOk) return false;
  if (!file.ownerKey) return file.dos.writePiecesAt(offset, pieces, count);
  // Enciphered in place and restored after, piece by piece at its own offset.
  const std::vector<iovec> plain(pieces, pieces + count);
  for (const iovec& piece : plain) {
    if (piece.iov_len % kOwnerBlock != 0) failCheck(2535);
  }
  auto cipher = [&] {
    std::uint64_t at = offset;
    for (const iovec& piece : plain) {
      file.ownerKey->apply(at, static_cast<std::uint8_t*>(piece.iov_base), piece.iov_len);
      at += piece.iov_len;
    }
  };
  cipher();
  const bool ok = file.dos.writePiecesAt(offset, pieces, count);
  cipher();
  return ok;
}

bool setFileLength(ZdbFile& file, std::uint64_t length) {
  file.frames.clear();
  if (length < kHeaderLength) file.headerAtStart.known = false;
  file.lengthAtLeast = 0;
  const bool set = file.dos.setLength(length);
  if (set) file.lengthAtLeast = length;
  return set;
}

void reserveSpaceAhead(ZdbFile& file, std::uint64_t end) {
  // A large file grows by an eighth at a time, within bounds, from the
  // second such flush of this open. A small one grows by 64 KiB only in a
  // longer stream, from the fourth: the transaction control file, which an
  // open flushes twice, stays as long as its data.
  constexpr std::uint64_t kLargeFile = 1u << 20;
  if (file.dos.error() != kOk) return;  // (a failed flush reports its own error)
  const bool large = end >= kLargeFile;
  const std::uint64_t step = std::clamp<std::uint64_t>(end / 8, large ? 256u << 10 : 64u << 10, 8u << 20);
  // While the last step lasts, without asking the system.
  if (file.lengthAtLeast >= end + step / 2) return;
  const std::int64_t length = file.dos.length();
  if (length < 0) {
    file.dos.clearError();  // it goes on as without
    return;
  }
  file.lengthAtLeast = static_cast<std::uint64_t>(length);
  if (file.lengthAtLeast >= end + step / 2) return;
  if (++file.flushesNearItsEnd < (large ? 2u : 4u)) return;
  static const std::array<std::uint8_t, 64u << 10> zeros{};
  const std::uint64_t from = std::max<std::uint64_t>(static_cast<std::uint64_t>(length), end);
  std::vector<iovec> pieces;
  for (std::uint64_t at = from; at < end + step; at += zeros.size()) {
    pieces.push_back({const_cast<std::uint8_t*>(zeros.data()), static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), end + step - at))});
  }
  // Meaningless bytes, so not enciphered; a full disk is the pending
  // area's to report, or not.
  if (file.dos.writePiecesAt(from, pieces.data(), static_cast<int>(pieces.size()))) {
    file.lengthAtLeast = end + step;
  } else {
    file.dos.clearError();
  }
}

std::int32_t nextTemporaryNumber(ZdbFile& file) { return --file.temporaryCounter; }

void takeHeader(ZdbFile& file, const ZdbHeader& header) {
  file.header = header;
  file.temporaryCounter = header.rootPage == -1 ? -1 : 0;
}

const ZdbFile::HeaderBytes& readHeaderBytesAtStart(ZdbFile& file) {
  ZdbFile::HeaderBytes& start = file.headerAtStart;
  start.known = false;  // until the read succeeds (it throws when it fails)
  start.whole = readAt(file, 0, start.bytes.data(), kHeaderLength) == kHeaderLength;
  start.known = true;
  return start;
}

StoredHeader readHeaderAt(ZdbFile& file, std::uint64_t offset) {
  if (offset == 0) {
    const ZdbFile::HeaderBytes& start = readHeaderBytesAtStart(file);
    if (!start.whole) return {};
    return {true, decodeHeader(start.bytes.data())};
  }
  std::array<std::uint8_t, kHeaderLength> bytes{};
  if (readAt(file, offset, bytes.data(), kHeaderLength) != kHeaderLength) return {};
  return {true, decodeHeader(bytes.data())};
}

bool writeHeaderAt(ZdbFile& file, std::uint64_t offset, const ZdbHeader& header) {
  ZdbFile::HeaderBytes& start = file.headerAtStart;
  // At 0 encoded straight into what the open knows of it, once written.
  std::array<std::uint8_t, kHeaderLength> elsewhere;
  std::array<std::uint8_t, kHeaderLength>& bytes = offset == 0 ? start.bytes : elsewhere;
  bytes = encodeHeader(header);
  const bool written = writeAt(file, offset, bytes.data(), bytes.size());
  if (offset == 0) start.known = start.whole = written;
  return written;
}

StoredHeader headerOnDisk(ZdbFile& file) {
  const ZdbFile::HeaderBytes& start = file.headerAtStart;
  const bool nobodyElseWrites = !file.shared() || file.locks->headerLockHeld();
  if (!start.known || !nobodyElseWrites) return readHeaderAt(file, 0);
  if (!start.whole) return {};
  return {true, decodeHeader(start.bytes.data())};
}

const std::string& fileName(const ZdbFile& file) { return file.name; }
bool readOnly(const ZdbFile& file) { return file.readOnly(); }
int fileDescriptor(const ZdbFile& file) { return file.dos.descriptor(); }
std::int64_t fileLength(ZdbFile& file) { return file.dos.length(); }
int fileError(const ZdbFile& file) { return file.dos.error(); }

const ZdbHeader& fileHeader(const ZdbFile& file) { return file.header; }

void setLastId(ZdbFile& file, const std::array<std::uint8_t, 4>& lastId) {
  file.header.lastId = lastId;
  file.dirty = true;
}

bool hasChanges(const ZdbFile& file) { return file.dirty || file.changedPageCount() != 0; }
std::size_t changedPageCount(const ZdbFile& file) { return file.changedPageCount(); }
FileLocks& fileLocks(ZdbFile& file) { return *file.locks; }
const FileLocks& fileLocks(const ZdbFile& file) { return *file.locks; }
void forgetHeader(ZdbFile& file) { file.headerCurrent = false; }

int trimToCommittedEnd(ZdbFile& file) {
  // Frames of an interrupted flush lie beyond the committed end: keep them.
  if (!file.writesHome() || file.header.hasPendingArea() || !file.relocations.empty()) return kOk;
  return setFileLength(file, fileEnd(file.header)) ? kOk : file.error();
}

}  // namespace zdb
