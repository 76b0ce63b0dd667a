// The head of each packed record: a flag byte whose top bits announce the
// lengths that follow it (those that differ from the previous record's) and
// whose low six bits count the leading bytes the record shares with the
// previous one. Reading the heads in order checks everything a page's
// records rely on; a head that cannot be right is internal error 1587.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zdb/internal_error.h"
#include "zdb/packed_source.h"
#include "zdb/record.h"

namespace zdb {

inline constexpr std::uint8_t kNewTotalLength = 0x80;
inline constexpr std::uint8_t kNewKeyLength = 0x40;
inline constexpr std::size_t kMaxShared = 63;  // what the low six bits of the flag hold

struct RecordHead {
  std::size_t totalLength;
  std::uint16_t keyLength;
  std::size_t shared;  // leading bytes repeated from the previous record
};

// Every record takes at least its flag byte: a count beyond the packed size
// is damage, caught before anything is read or reserved for it.
inline void checkRecordCount(std::size_t count, std::size_t packedSize) {
  if (count > packedSize) failCheck(kPackedBytesDamaged);
}

class RecordHeads {
 public:
  template <typename Source>
  RecordHead next(Source& in) {
    const std::uint8_t flag = in.byte();
    const std::size_t shared = flag & kMaxShared;
    // Lengths repeated from the record before were checked with it; then
    // its length is this one's, and what it shares is checked below.
    if (flag & (kNewTotalLength | kNewKeyLength)) {
      const std::size_t previousLength = totalLength_;
      if (flag & kNewTotalLength) {
        totalLength_ = u16From(in);
      } else if (first_) {
        failCheck(kPackedBytesDamaged);
      }
      if (flag & kNewKeyLength) {
        keyLength_ = u16From(in);
      } else if (first_) {
        failCheck(kPackedBytesDamaged);
      }
      if (totalLength_ > kMaxRecordLength || keyLength_ > totalLength_ || shared > previousLength) {
        failCheck(kPackedBytesDamaged);
      }
    } else if (first_) {
      failCheck(kPackedBytesDamaged);
    }
    first_ = false;
    if (shared > totalLength_) failCheck(kPackedBytesDamaged);
    return RecordHead{totalLength_, keyLength_, shared};
  }

 private:
  template <typename Source>
  static std::uint16_t u16From(Source& in) {
    const std::uint8_t low = in.byte();
    return static_cast<std::uint16_t>(low | in.byte() << 8);
  }

  std::size_t totalLength_ = 0;
  std::uint16_t keyLength_ = 0;
  bool first_ = true;
};

}  // namespace zdb
