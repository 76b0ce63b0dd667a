// DOS sharing modes between programs, emulated with locks of their own.
//
// An open declares its access (read, write or both) and what it denies to the
// others (nothing, writing, reading, or both: deny all). It is refused with 32
// while it conflicts with any other open of the file, in this or any other
// program: it may not ask for an access another open denies, nor deny an access
// another open has.
//
// Each open marks what it has and what it denies with shared locks on marker
// bytes at 2^40 and above, far beyond the lock region of the engine (which
// ends below 2^33), so the two never meet:
//
//   2^40 + 0   gate, held only while one open checks and registers
//   2^40 + 1   some open reads          2^40 + 3   some open denies reading
//   2^40 + 2   some open writes         2^40 + 4   some open denies writing
//
// An open registers its markers first and then looks for conflicting markers of
// the others, under the gate. The gate keeps two racing opens from refusing each
// other; registering before looking keeps them from both succeeding even where
// the gate cannot exclude (read-only descriptors only take read locks).
//
// The markers belong to the open file description, so they stay while the file
// is open (duplicated descriptors included) and go when its last descriptor
// closes.
#pragma once

#include <cstdint>
#include <optional>

namespace zdb {

inline constexpr int kInvalidAccessCode = 12;  // the DOS error for an undefined mode

// openMode: the DOS mode (low two bits 0 read, 1 write, 2 read/write; sharing
// 0x10 deny all, 0x20 deny write, 0x30 deny read, 0x40 deny none, 0x00 the
// compatibility mode, taken as deny none); other bits are ignored.
// Returns 0, 32 "File Is Already Locked" (sharing violation, or the gate not
// granted within `gateWaitHundredths` when given) or 12 for an undefined
// access or sharing value.
int claimSharing(int fd, int openMode, std::optional<std::int64_t> gateWaitHundredths = std::nullopt);

}  // namespace zdb
