// Contacts out of and into real data folders: the sample phone book goes out
// and in again unchanged in both formats; contacts that do not fit are
// reported with their line and the rest added; a dry run adds nothing; the
// adding takes the files' writer lock, so it waits for another program's
// transaction to end, and that program sees the new contacts on its next read;
// an import killed part way has added whole batches only.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "data/relations.h"
#include "data/zorb.h"
#include "tests/tools/temporary_root.h"
#include "tests/zdb/other_program.h"
#include "tools/contacts/contact_picture_uri.h"
#include "tools/contacts/contact_transfer.h"
#include "tools/folder/in_folder.h"
#include "tools/sample/sample_fill.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"
#include "zdb/table_check.h"

namespace {

namespace fs = std::filesystem;
using contacts::Format;

// For a text of spaces only, or an empty one, find_last_not_of gives npos; adding 1 wraps to 0 and
// the whole text is erased.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The helpers take and give text in memory, so a test compares strings and touches files only
// where the folder's contents matter.
class ContactFolders : public toolstest::TemporaryRoot {
 protected:
  // Asking again for the same name gives the same folder with its files kept, since
  // create_directories accepts one that exists.
  std::string folder(const std::string& name) const {
    fs::create_directories(root_ / name);
    return TemporaryRoot::folder(name);
  }

  static std::string exported(const std::string& dir, Format format) {
    std::ostringstream out, errors;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns a string.
    EXPECT_EQ(contacts::exportContacts(dir, format, out, errors), 0) << errors.str();
    return out.str();
  }

  struct Imported {
    int code;
    std::string out;
    std::string errors;
  };
  // The exit code is handed back unchecked, as some tests expect a failure. Messages name the
  // input "in.vcf" whatever its format.
  static Imported imported(const std::string& text, const std::string& dir, Format format, bool dryRun = false,
                           contacts::AddOptions add = {}) {
    std::ostringstream out, errors;
    const contacts::ImportRequest request{format, "in.vcf", dryRun, add};
    const int code = contacts::importContacts(text, dir, request, out, errors);
    return {code, out.str(), errors.str()};
  }

  // As the program opens a file (which finishes a flush a crash cut short).
  static std::int32_t records(const std::string& dir, data::DataFile& file) {
    // The file is opened without a folder being given, so `in` must come before the open and last
    // until after the close.
    const tools::InFolder in(dir);
    statements::Open(file, 0x42);
    const std::int32_t n = statements::Records(file);
    statements::Close(file);
    return n;
  }

};

// Comparing exported text covers what an export carries; the record count is checked besides.
TEST_F(ContactFolders, TheSamplePhoneBookGoesOutAndInUnchanged) {
  const std::string sample = folder("sample");
  ASSERT_TRUE(sample::fillSampleFolder(sample, 400, 7).ok);
  for (Format format : {Format::kVCard, Format::kCsv}) {
    const std::string text = exported(sample, format);
    const std::string copy = folder(format == Format::kCsv ? "csv" : "vcard");
    // 400 contacts in batches of 64 make six full batches and one of 16, so the last, partly
    // filled batch must be written too.
    const Imported result = imported(text, copy, format, false, {.batchSize = 64});
    EXPECT_EQ(result.code, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(exported(copy, format), text);
    EXPECT_EQ(records(copy, data::zorb), 400);
  }
  // Both formats carry the same: the CSV copy writes the vCard text of the sample.
  EXPECT_EQ(exported(folder("csv"), Format::kVCard), exported(sample, Format::kVCard));
  // The sample must really hold dates and notes, or the equal texts above would say nothing about
  // them. The leading line break ties each name to the start of a line.
  const std::string vcards = exported(sample, Format::kVCard);
  EXPECT_NE(vcards.find("\r\nBDAY:"), std::string::npos);
  EXPECT_NE(vcards.find("\r\nANNIVERSARY:"), std::string::npos);
  EXPECT_NE(vcards.find("\r\nNOTE:"), std::string::npos);
}

TEST_F(ContactFolders, NamesAndCommentsKeepTheirCharactersAndPicturesTheirPlace) {
  const std::string dir = folder("one");
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Müller;Zoë;;;\r\nNOTE:Straße 5\\nÇa\tva\r\n"
      "PHOTO:" + contacts::uriOfPicturePath(dir + "/pictures/zoë.jpg") + "\r\nBDAY:20000229\r\nEND:VCARD\r\n";
  const Imported result = imported(card, dir, Format::kVCard);
  ASSERT_EQ(result.code, 0) << result.errors;
  {
    // The block closes the file and ends `in` before the count and the export below open the
    // folder for themselves.
    const tools::InFolder in(dir);
    statements::Open(data::zorb, 0x40);
    statements::SetFile(data::zorb);
    statements::Next(data::zorb);
    ASSERT_EQ(zdb::lastErrorCode(), 0);
    EXPECT_EQ(trimmed(data::ZOR_LAST_NAME.get()), "M\xFCller");  // ANSI in the buffer, OEM in the file
    EXPECT_EQ(trimmed(data::ZOR_IMAGE.get()), "pictures/zo\xEB.jpg");  // within the folder: relative
    // The literal is split because a hex escape runs on over every hex digit: the "e" and "a" that
    // follow would be taken into it. The card's \n comes back as a carriage return and line feed.
    EXPECT_EQ(trimmed(data::ZOR_COMMENTS.get()), "Stra\xDF" "e 5\r\n\xC7" "a\tva");
    statements::Close(data::zorb);
  }
  // The card's birthday is kept as a record in this second file. 29 February 2000 is a real date,
  // 2000 being a leap year.
  EXPECT_EQ(records(dir, data::RELATIONS), 1);
  const std::string text = exported(dir, Format::kVCard);
  EXPECT_NE(text.find("N:Müller;Zoë;;;"), std::string::npos) << text;
  EXPECT_NE(text.find("NOTE:Straße 5\\nÇa\tva\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("BDAY:20000229"), std::string::npos) << text;
  // The path stored relative to the folder goes out as a full one again.
  EXPECT_NE(text.find("PHOTO:file://" + fs::path(dir).string()), std::string::npos) << text;
}

TEST_F(ContactFolders, APictureTheCardHoldsIsKeptAsAFileOfTheFolder) {
  const std::string dir = folder("pictures");
  fs::create_directories(fs::path(dir) / "pictures");
  { std::ofstream(fs::path(dir) / "pictures" / "1.jpg") << "a picture of the user's"; }
  const std::string jpeg = "\xFF\xD8\xFF\xE0 and the rest";  // "/9j/4CBhbmQgdGhlIHJlc3Q=" in base64
  // The base64 text is folded over two lines; the space that begins the second marks the fold and
  // is not data.
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ng;Ed\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4CBhbmQgdGhl\r\n"
                           " IHJlc3Q=\r\nEND:VCARD\r\n";
  const fs::path previous = fs::current_path();
  fs::current_path(root_);  // the folder given relative to the working directory
  // Seen from root_, "pictures" is the data folder; seen from inside that folder, the same word is
  // its subfolder. The import must not mix up the two.
  const Imported result = imported(card, "pictures", Format::kVCard);
  // The working directory belongs to the whole process, so it is put back before the ASSERT, which
  // may leave the test.
  fs::current_path(previous);
  ASSERT_EQ(result.code, 0) << result.errors;
  // 1.jpg is taken by the user's picture, so the new one becomes 2.jpg. Binary mode keeps its
  // bytes as they are for the comparison.
  std::ifstream saved(fs::path(dir) / "pictures" / "2.jpg", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), jpeg);
  const std::string text = exported(dir, Format::kVCard);
  EXPECT_NE(text.find("PHOTO:" + contacts::uriOfPicturePath(dir + "/pictures/2.jpg") + "\r\n"), std::string::npos)
      << text;
}

TEST_F(ContactFolders, ContactsThatDoNotFitAreReportedAndTheRestAdded) {
  const std::string dir = folder("mixed");
  const std::string cards =
      "BEGIN:VCARD\nN:Good;Ann\nEND:VCARD\n"                                                  // line 1
      "BEGIN:VCARD\nN:Long;Bo\nADR:;;1234 Northwestern Boulevard;Chicago;IL;60601;\nEND:VCARD\n"  // line 4
      "BEGIN:VCARD\nN:O\xE2\x80\x99" "Brien;Pat\nEND:VCARD\n"                                // line 8: a typographic quote
      "BEGIN:VCARD\nN:\xC5\x81ukasz;Ann\nEND:VCARD\n"                                        // line 11: a Polish L
      "BEGIN:VCARD\nN:Good;Cy\nNOTE:" + std::string(201, 'x') + "\nEND:VCARD\n"              // line 14: comments too long
      "BEGIN:VCARD\nN:Good;Di\nEND:VCARD\n";                                                // line 18
  const Imported result = imported(cards, dir, Format::kVCard);
  // The code is 1 as soon as cards are refused, even though others were added.
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.errors.find("in.vcf: line 4: Long, Bo is not imported: Address \"1234 Northwestern Boulevard\" "
                               "has 27 characters; the field holds 20"),
            std::string::npos)
      << result.errors;
  EXPECT_NE(result.errors.find("in.vcf: line 8: O\xE2\x80\x99" "Brien, Pat is not imported: Last Name"),
            std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("in.vcf: line 11: \xC5\x81ukasz, Ann is not imported: Last Name \"\xC5\x81ukasz\" "
                               "holds the character \"\xC5\x81\", which the file cannot store"),
            std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("in.vcf: line 14: Good, Cy is not imported: Comments"), std::string::npos);
  EXPECT_NE(result.out.find("added 2 contacts"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("4 not imported"), std::string::npos) << result.out;
  const std::string text = exported(dir, Format::kCsv);
  EXPECT_NE(text.find("\r\nGood,Ann,"), std::string::npos);
  EXPECT_NE(text.find("\r\nGood,Di,"), std::string::npos);
  // Six cards less four refused leave two; the count also shows that no refused card left a record
  // behind.
  EXPECT_EQ(records(dir, data::zorb), 2);
}

TEST_F(ContactFolders, ADryRunSaysWhatItWouldAddAndWritesNothing) {
  const std::string dir = folder("dry");
  const Imported result = imported("Last Name,First Name,Birthday\nLee,Ann,1965-04-12\nNg,Bo,\n", dir, Format::kCsv,
                                   true);
  EXPECT_EQ(result.code, 0) << result.errors;
  // The header is row 1, so the contacts are rows 2 and 3. Bo's birthday is blank, hence one with
  // a date in the total.
  EXPECT_NE(result.out.find("would add Lee, Ann (row 2)\nwould add Ng, Bo (row 3)\n"), std::string::npos);
  EXPECT_NE(result.out.find("would add 2 contacts (1 with a birthday or anniversary)"), std::string::npos);
  // Not even empty data files may be created by a dry run.
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ContactFolders, AddingWaitsForAnotherProgramsTransactionAndThatProgramSeesTheContacts) {
  const std::string dir = folder("shared");
  // This first import creates the files, so that the other program has one to open and lock.
  ASSERT_EQ(imported("BEGIN:VCARD\nN:First;One\nEND:VCARD\n", dir, Format::kVCard).code, 0);
  const std::string cards = "BEGIN:VCARD\nN:Lee;Ann\nEND:VCARD\nBEGIN:VCARD\nN:Ng;Bo\nBDAY:19700203\nEND:VCARD\n";
  constexpr auto kHeld = std::chrono::milliseconds(300);

  zdbtest::OtherProgram program([&](zdbtest::OtherProgram& self) {
    const tools::InFolder in(dir);
    statements::Open(data::zorb, 0x42);
    statements::Logout(1, data::zorb);  // a transaction of its own, holding the writer lock
    if (zdb::lastErrorCode() != 0) return 1;
    // Sent only once the lock is held; the test waits for it before it starts its clock and its
    // import.
    self.send('L');
    std::this_thread::sleep_for(kHeld);
    statements::Rollback();
    // The file stays open while this waits for the test's 'c', sent after the import has ended, so
    // the count that follows comes without reopening.
    self.receive();
    // The count travels as the exit code: First, Lee and Ng make 3, which cannot be confused with
    // the 1 returned when the transaction fails to start.
    return statements::Records(data::zorb);  // what its next refresh sees
  });
  ASSERT_EQ(program.receive(), 'L');
  const auto start = std::chrono::steady_clock::now();
  const Imported added = imported(cards, dir, Format::kVCard, false, {.batchSize = 1});
  // The clock starts a little after the other program begins its sleep, so up to 50 of the 300
  // milliseconds may be missing from the measured wait.
  EXPECT_GE(std::chrono::steady_clock::now() - start, kHeld - std::chrono::milliseconds(50));
  EXPECT_EQ(added.code, 0) << added.errors;
  program.send('c');
  EXPECT_EQ(program.exitCode(), 3);
  // Of the three contacts only Ng has a birthday.
  EXPECT_EQ(records(dir, data::RELATIONS), 1);
}

TEST_F(ContactFolders, AnImportCutShortLeavesWholeBatchesOnly) {
  const std::string dir = folder("cut");
  std::string cards;
  // Names repeat after 997 cards while the comment numbers go on. Each card has a birthday, which
  // the comparison of the two files below relies on.
  for (int i = 0; i < 40000; ++i) {
    cards += "BEGIN:VCARD\nN:Name" + std::to_string(i % 997) + ";Ann\nNOTE:Comment " + std::to_string(i) +
             "\nBDAY:19700203\nEND:VCARD\n";
  }
  {
    zdbtest::OtherProgram importer([&](zdbtest::OtherProgram& self) {
      // Sent before the import begins, so the 100 milliseconds below run from about its start and
      // not from the start of the process.
      self.send('S');
      return imported(cards, dir, Format::kVCard, false, {.batchSize = 500}).code;
    });
    ASSERT_EQ(importer.receive(), 'S');
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }  // killed as it goes out of scope

  // The kill may come before a file exists, which counts as 0 records. Counting opens the file as
  // the program does, so a flush cut short is finished before the check at the end.
  const std::int32_t contacts = fs::exists(fs::path(dir) / "zorb.dat") ? records(dir, data::zorb) : 0;
  // 1500 contacts would be three whole batches; 1620 would mean that part of a batch was left
  // behind.
  EXPECT_EQ(contacts % 500, 0) << contacts;
  // Had the import finished, the count would be a multiple of 500 anyway and the test would prove
  // nothing.
  EXPECT_LT(contacts, 40000) << "the import ended before it was cut short";
  const std::int32_t relations = fs::exists(fs::path(dir) / "REL.DAT") ? records(dir, data::RELATIONS) : 0;
  // With one birthday to a card the counts must agree; a difference would mean that a contact and
  // its date were not written in the same batch.
  EXPECT_EQ(relations, contacts);
  for (const char* file : {"zorb.dat", "REL.DAT"}) {
    if (fs::exists(fs::path(dir) / file)) {
      EXPECT_EQ(zdb::checkZdbFile(dir + "/" + file), std::vector<std::string>{}) << file;
    }
  }
}

}  // namespace
