// Identifier locks between programs: a held row and a locked table, each one
// byte of the file's lock region named by the row's record number or the
// table's number (lock_region.h). None of them waits for the header lock, and
// only Lock/LockFor wait at all, so they cannot deadlock with header locks.
//
//   holdIdentifier    Hold: the row read is held until released; false while
//                     another program holds it (the driver's 43)
//   IdentifierClaim   Put/Delete of a row this program does not hold: its
//                     byte for the duration; refused while another program
//                     holds it (the driver's 5 for Put, 33 for Delete)
//   lockTable         Lock (no limit) / LockFor (seconds): 0, or 32 "File Is
//                     Already Locked" after the wait; call it without holding
//                     the header lock, or the holder could never finish
//   unlockTable       Unlock
#pragma once

#include <cstdint>
#include <optional>

#include "zdb/identifiers.h"

namespace zdb {

struct ZdbFile;

bool holdIdentifier(ZdbFile& file, const ZdbId& id);
void releaseIdentifier(ZdbFile& file, const ZdbId& id);
bool holdsIdentifier(const ZdbFile& file, const ZdbId& id);

class IdentifierClaim {
 public:
  // Tries at once. A row this file holds already counts as claimed.
  IdentifierClaim(ZdbFile& file, const ZdbId& id);
  ~IdentifierClaim();
  IdentifierClaim(const IdentifierClaim&) = delete;
  IdentifierClaim& operator=(const IdentifierClaim&) = delete;

  bool refused() const { return refused_; }

 private:
  ZdbFile& file_;
  ZdbId id_;
  bool refused_ = false;
  bool taken_ = false;
};

int lockTable(ZdbFile& file, std::uint32_t table, std::optional<std::int32_t> seconds);
void unlockTable(ZdbFile& file, std::uint32_t table);

}  // namespace zdb
