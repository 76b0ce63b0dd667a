#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "tests/zdb/other_program.h"
#include "zdb/error_codes.h"
#include "zdb/sharing_mode.h"

namespace {

using zdbtest::OtherProgram;
using zdbtest::TempFile;

// Access in the low two bits, sharing in bits 4 to 6.
constexpr int kRead = 0x0, kWrite = 0x1, kReadWrite = 0x2;
constexpr int kDenyAll = 0x10, kDenyWrite = 0x20, kDenyRead = 0x30, kDenyNone = 0x40;

// Opens the file in a forked program with the given mode and returns what the
// sharing check said there.
int openInAnotherProgram(const TempFile& file, int mode) {
  OtherProgram other([&](OtherProgram&) { return zdb::claimSharing(file.open(), mode); });
  return other.exitCode();
}

struct SharingCase {
  int first;
  int second;
  int expected;
};

TEST(SharingMode, SecondOpenInAnotherProgramFollowsTheDosRules) {
  const SharingCase cases[] = {
      // nothing denied: everything goes, readers and writers alike
      {kReadWrite | kDenyNone, kReadWrite | kDenyNone, zdb::kOk},
      {kRead | kDenyNone, kWrite | kDenyNone, zdb::kOk},
      // deny write: other readers welcome, other writers refused
      {kRead | kDenyWrite, kRead | kDenyNone, zdb::kOk},
      {kRead | kDenyWrite, kRead | kDenyWrite, zdb::kOk},
      {kRead | kDenyWrite, kReadWrite | kDenyNone, zdb::kFileIsAlreadyLocked},
      {kRead | kDenyWrite, kWrite | kDenyNone, zdb::kFileIsAlreadyLocked},
      // an open that denies writing is refused while another open writes
      {kReadWrite | kDenyNone, kRead | kDenyWrite, zdb::kFileIsAlreadyLocked},
      {kWrite | kDenyNone, kRead | kDenyWrite, zdb::kFileIsAlreadyLocked},
      {kReadWrite | kDenyWrite, kRead | kDenyWrite, zdb::kFileIsAlreadyLocked},
      // deny read: writers welcome, readers refused
      {kWrite | kDenyRead, kWrite | kDenyNone, zdb::kOk},
      {kWrite | kDenyRead, kRead | kDenyNone, zdb::kFileIsAlreadyLocked},
      {kRead | kDenyNone, kWrite | kDenyRead, zdb::kFileIsAlreadyLocked},
      {kWrite | kDenyNone, kWrite | kDenyRead, zdb::kOk},
      // deny all refuses everything, and is refused by any other open
      {kRead | kDenyAll, kRead | kDenyNone, zdb::kFileIsAlreadyLocked},
      {kReadWrite | kDenyAll, kWrite | kDenyNone, zdb::kFileIsAlreadyLocked},
      {kRead | kDenyNone, kRead | kDenyAll, zdb::kFileIsAlreadyLocked},
      // the compatibility mode counts as deny none
      {kReadWrite, kReadWrite | kDenyNone, zdb::kOk},
      {kReadWrite, kRead | kDenyWrite, zdb::kFileIsAlreadyLocked},
  };
  for (const SharingCase& c : cases) {
    TempFile file;
    int fd = file.open();
    ASSERT_EQ(zdb::claimSharing(fd, c.first), zdb::kOk);
    EXPECT_EQ(openInAnotherProgram(file, c.second), c.expected)
        << std::hex << "first 0x" << c.first << ", second 0x" << c.second;
    close(fd);
  }
}

TEST(SharingMode, TwoDescriptorsOfOneProcessAreTwoOpens) {
  TempFile file;
  int exclusive = file.open();
  ASSERT_EQ(zdb::claimSharing(exclusive, kReadWrite | kDenyWrite), zdb::kOk);
  int second = file.open();
  EXPECT_EQ(zdb::claimSharing(second, kReadWrite | kDenyNone), zdb::kFileIsAlreadyLocked);
  EXPECT_EQ(zdb::claimSharing(second, kRead | kDenyNone), zdb::kOk);
  close(second);
  close(exclusive);
}

TEST(SharingMode, ReadOnlyDescriptorsTakePartToo) {
  TempFile file;
  int reader = file.open(O_RDONLY);
  ASSERT_EQ(zdb::claimSharing(reader, kRead | kDenyWrite), zdb::kOk);
  EXPECT_EQ(openInAnotherProgram(file, kReadWrite | kDenyNone), zdb::kFileIsAlreadyLocked);
  int secondReader = file.open(O_RDONLY);
  EXPECT_EQ(zdb::claimSharing(secondReader, kRead | kDenyAll), zdb::kFileIsAlreadyLocked);
  EXPECT_EQ(zdb::claimSharing(secondReader, kRead | kDenyNone), zdb::kOk);
  close(secondReader);
  close(reader);
}

TEST(SharingMode, ARefusedOpenLeavesNoMarkersBehind) {
  TempFile file;
  int writer = file.open();
  ASSERT_EQ(zdb::claimSharing(writer, kReadWrite | kDenyNone), zdb::kOk);
  int refused = file.open();
  ASSERT_EQ(zdb::claimSharing(refused, kRead | kDenyAll), zdb::kFileIsAlreadyLocked);
  close(writer);
  // The refused open still has its descriptor, but denies nothing.
  EXPECT_EQ(openInAnotherProgram(file, kReadWrite | kDenyNone), zdb::kOk);
  close(refused);
}

TEST(SharingMode, ClosingTheFileFreesItsSharing) {
  TempFile file;
  int fd = file.open();
  ASSERT_EQ(zdb::claimSharing(fd, kReadWrite | kDenyAll), zdb::kOk);
  EXPECT_EQ(openInAnotherProgram(file, kRead | kDenyNone), zdb::kFileIsAlreadyLocked);

  close(dup(fd));  // committing to disk closes a duplicate: the open stays exclusive
  EXPECT_EQ(openInAnotherProgram(file, kRead | kDenyNone), zdb::kFileIsAlreadyLocked);

  close(fd);
  EXPECT_EQ(openInAnotherProgram(file, kReadWrite | kDenyAll), zdb::kOk);
}

TEST(SharingMode, AnExclusiveOpenInAnotherProgramRefusesUsUntilItEnds) {
  TempFile file;
  OtherProgram owner([&](OtherProgram& self) {
    if (zdb::claimSharing(file.open(), kReadWrite | kDenyAll) != zdb::kOk) return 1;
    self.send('O');
    self.receive();
    return 0;  // ending the program closes the file
  });
  ASSERT_EQ(owner.receive(), 'O');
  int fd = file.open();
  EXPECT_EQ(zdb::claimSharing(fd, kRead | kDenyNone), zdb::kFileIsAlreadyLocked);
  owner.send('x');
  EXPECT_EQ(owner.exitCode(), 0);
  EXPECT_EQ(zdb::claimSharing(fd, kRead | kDenyNone), zdb::kOk);
  close(fd);
}

TEST(SharingMode, OfRacingExclusiveOpensExactlyOneSucceeds) {
  TempFile file;
  constexpr int kRacers = 8;
  std::vector<std::unique_ptr<OtherProgram>> racers;
  for (int i = 0; i < kRacers; ++i) {
    racers.push_back(std::make_unique<OtherProgram>([&](OtherProgram& self) {
      int fd = file.open();
      self.send('R');
      self.receive();  // all start together
      int result = zdb::claimSharing(fd, kReadWrite | kDenyAll);
      self.send('D');
      self.receive();  // keep the file open until every racer has tried
      return result;
    }));
  }
  for (auto& racer : racers) ASSERT_EQ(racer->receive(), 'R');
  for (auto& racer : racers) racer->send('g');
  for (auto& racer : racers) ASSERT_EQ(racer->receive(), 'D');
  int succeeded = 0;
  for (auto& racer : racers) {
    racer->send('x');
    int code = racer->exitCode();
    EXPECT_TRUE(code == zdb::kOk || code == zdb::kFileIsAlreadyLocked) << code;
    succeeded += code == zdb::kOk;
  }
  EXPECT_EQ(succeeded, 1);
}

TEST(SharingMode, UndefinedModesAreRefused) {
  TempFile file;
  int fd = file.open();
  for (int mode : {0x03, 0x43, 0x50, 0x62, 0x70}) {
    EXPECT_EQ(zdb::claimSharing(fd, mode), zdb::kInvalidAccessCode) << std::hex << mode;
  }
  EXPECT_EQ(zdb::claimSharing(fd, 0x142), zdb::kOk);  // the create bit is no sharing matter
  close(fd);
}

}  // namespace
