// Statements that read no page (the next read's flags, the current record's
// position) go ahead while another program holds the file's writer lock; a
// statement that reads the file waits for the lock like every other.
#include "tests/zdb/driver_fixture.h"
#include "tests/zdb/engine_operations.h"
#include "tests/zdb/other_program.h"

namespace {

using namespace zdbtest;
using zdb::testing::openOrDie;

TEST(PageFreeStatements, GoAheadWhileAnotherProgramWritesAndReadsWait) {
  WorkingDirectory dir;
  People people;
  createAndOpen(people);
  people.set(1, "Ann", "Rome", 5);
  Add(people);
  ASSERT_EQ(error(), 0);
  const std::int32_t added = Position(people);

  OtherProgram writer([&](OtherProgram& me) {
    auto file = openOrDie(dir.file("people.dat"));
    if (zdb::becomeWriter(*file) != 0 || zdb::acquireHeader(*file) != 0) return 1;
    me.send('w');
    me.receive();
    return zdb::releaseHeader(*file);
  });
  ASSERT_EQ(writer.receive(), 'w');

  // Forked from this program, the statements run on its open table.
  OtherProgram statements([&](OtherProgram& me) {
    Hold(people);
    Watch(people);
    SkipMemos(people);
    if (error() != 0 || Position(people) != added) return 1;
    me.send('f');
    const std::int32_t rows = Records(people);
    me.send('r');
    return error() == 0 && rows == 1 ? 0 : 2;
  });
  EXPECT_TRUE(statements.hasSentWithin(10000));
  EXPECT_EQ(statements.receive(), 'f');
  EXPECT_FALSE(statements.hasSentWithin(300));  // Records reads a page: it waits for the writer

  writer.send('x');
  EXPECT_EQ(writer.exitCode(), 0);
  EXPECT_EQ(statements.receive(), 'r');
  EXPECT_EQ(statements.exitCode(), 0);
  Close(people);
}

}  // namespace
