// Faults under PosixFile that crash and damage tests switch on; the program
// never does.
//
// Power loss. A disk keeps what a program wrote only once the program
// committed it (fdatasync); a crash of the program alone loses nothing the
// system took. To test the disk commits themselves, the process that writes
// keeps a journal: before every write and length change PosixFile enters in
// it where, what the bytes were and what they become, and after every disk
// commit a mark. Once that process is gone, simulatePowerLoss() makes each
// file what its disk would hold after a power loss at that moment: every
// change since the file's last commit undone, or (with a seed) a random subset
// of their 4 KiB blocks kept, as a disk that wrote its cache in its own order.
//
// A failing read. failReadsWhile() makes every read fail as an I/O error does
// while its condition holds.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zdb {

class PosixFile;

// Starts (emptying it) or stops the journal of this process.
void keepWriteJournal(const std::string& journalPath);
void stopWriteJournal();

struct PowerLoss {
  std::size_t uncommitted = 0;  // blocks (and length changes) since their file's last commit
  std::size_t kept = 0;         // of them, those the disk kept
};
PowerLoss simulatePowerLoss(const std::string& journalPath, std::optional<std::uint32_t> keepSeed = std::nullopt);

void failReadsWhile(std::function<bool()> condition);

// PosixFile's side.
namespace file_faults {
void beforeWrite(const PosixFile& file, std::uint64_t offset, const iovec* pieces, int count);
void beforeSetLength(const PosixFile& file, std::uint64_t length);
void afterCommit(const PosixFile& file);
bool readFails();
}  // namespace file_faults

}  // namespace zdb
