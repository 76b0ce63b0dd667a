#include "zdb/sharing_mode.h"

#include <cstdint>
#include <vector>

#include "zdb/byte_range_lock.h"
#include "zdb/error_codes.h"

namespace zdb {

namespace {

constexpr std::int64_t kSharingRegionStart = std::int64_t{1} << 40;
constexpr std::int64_t kGate = kSharingRegionStart;

enum Marker : std::int64_t {
  kReads = kSharingRegionStart + 1,
  kWrites = kSharingRegionStart + 2,
  kDeniesReading = kSharingRegionStart + 3,
  kDeniesWriting = kSharingRegionStart + 4,
};

struct Declared {
  bool reads = false;
  bool writes = false;
  bool deniesReading = false;
  bool deniesWriting = false;
};

bool decode(int openMode, Declared& declared) {
  switch (openMode & 0x03) {
    case 0: declared.reads = true; break;
    case 1: declared.writes = true; break;
    case 2: declared.reads = declared.writes = true; break;
    default: return false;
  }
  switch (openMode & 0x70) {
    case 0x00:
    case 0x40: break;
    case 0x10: declared.deniesReading = declared.deniesWriting = true; break;
    case 0x20: declared.deniesWriting = true; break;
    case 0x30: declared.deniesReading = true; break;
    default: return false;
  }
  return true;
}

std::vector<Marker> markersOf(const Declared& declared) {
  std::vector<Marker> markers;
  if (declared.reads) markers.push_back(kReads);
  if (declared.writes) markers.push_back(kWrites);
  if (declared.deniesReading) markers.push_back(kDeniesReading);
  if (declared.deniesWriting) markers.push_back(kDeniesWriting);
  return markers;
}

// The markers of other opens that this open cannot live with.
std::vector<Marker> conflictingMarkersOf(const Declared& declared) {
  std::vector<Marker> markers;
  if (declared.reads) markers.push_back(kDeniesReading);
  if (declared.writes) markers.push_back(kDeniesWriting);
  if (declared.deniesReading) markers.push_back(kReads);
  if (declared.deniesWriting) markers.push_back(kWrites);
  return markers;
}

void placeMarkers(int fd, const std::vector<Marker>& markers) {
  // Shared locks: every other open holds at most read locks here, so these are
  // always granted.
  for (Marker marker : markers) tryLock(fd, marker, 1, LockKind::kShared);
}

void removeMarkers(int fd, const std::vector<Marker>& markers) {
  for (Marker marker : markers) unlock(fd, marker, 1);
}

bool anyHeldByOthers(int fd, const std::vector<Marker>& markers) {
  for (Marker marker : markers) {
    if (lockedByOthers(fd, marker, 1)) return true;
  }
  return false;
}

// Holds the gate for the check and the registration; lets it go on every way
// out, an internal error included, so that other opens are not held up.
class Gate {
 public:
  Gate(int fd, std::optional<std::int64_t> waitHundredths)
      : fd_(fd), held_(lockWaiting(fd_, kGate, 1, LockKind::kExclusive, waitHundredths) == LockOutcome::kGranted) {}
  ~Gate() {
    if (!held_) return;
    try {
      unlock(fd_, kGate, 1);
    } catch (...) {  // the descriptor is unusable anyway; closing it drops the gate
    }
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  bool held() const { return held_; }

 private:
  int fd_;
  bool held_;
};

}  // namespace

int claimSharing(int fd, int openMode, std::optional<std::int64_t> gateWaitHundredths) {
  Declared declared;
  if (!decode(openMode, declared)) return kInvalidAccessCode;

  Gate gate(fd, gateWaitHundredths);
  if (!gate.held()) return kFileIsAlreadyLocked;
  std::vector<Marker> own = markersOf(declared);
  placeMarkers(fd, own);
  if (!anyHeldByOthers(fd, conflictingMarkersOf(declared))) return kOk;
  removeMarkers(fd, own);
  return kFileIsAlreadyLocked;
}

}  // namespace zdb
