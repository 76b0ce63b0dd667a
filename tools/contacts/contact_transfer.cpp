/*
 * Runs the export and import of contacts from start to end. Export gathers text in
 * forEachContact's callback and writes it in chunks. Import hands its sink to the CSV or vCard
 * reader; each card goes through take, which puts it in the shared record buffers, reports or
 * counts it, and keeps the buffers' content in a batch that the writer adds when full. finish must
 * come last, as it adds the remaining batch and turns the counters into a message and an exit
 * code.
 */
#include "tools/contacts/contact_transfer.h"

#include <filesystem>
#include <vector>

#include "tools/contacts/contact_csv.h"
#include "tools/contacts/contact_pictures.h"
#include "tools/contacts/contact_records.h"
#include "tools/contacts/vcard_read.h"
#include "tools/contacts/vcard_write.h"

namespace contacts {

namespace {

constexpr std::size_t kWriteChunk = 1 << 16;

std::string where(const ImportRequest& request, const char* unit, std::size_t line) {
  return request.source + ": " + unit + " " + std::to_string(line) + ": ";
}

std::string contactCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " contact" : " contacts"); }

}  // namespace

int exportContacts(const std::string& folder, Format format, std::ostream& out, std::ostream& errors) {
  std::string text;
  // The header goes out once the folder could be read, and only then.
  bool headerDue = format == Format::kCsv;
  const auto header = [&] {
    if (headerDue) appendCsvHeader(text);
    headerDue = false;
  };
  const FolderOutcome outcome = forEachContact(folder, [&](const Contact& contact) {
    header();
    if (format == Format::kCsv) {
      appendCsvRow(text, contact);
    } else {
      appendVCard(text, contact);
    }
    // Bounds the memory an export needs: text goes out once it reaches 65536 bytes, between whole
    // contacts.
    if (text.size() >= kWriteChunk) {
      out << text;
      text.clear();
    }
  });
  // With a readable folder that has no contacts the callback never ran, so the CSV header is still
  // due here.
  if (outcome.ok) header();
  // Flushed before the test of `out` below, so that a write that fails only at the flush is
  // noticed.
  out << text << std::flush;
  if (!outcome.ok) {
    errors << outcome.error << "\n";
    return 1;
  }
  if (!out) {
    errors << "cannot write the contacts\n";
    return 1;
  }
  return 0;
}

namespace {

// One import: each contact read is checked, its picture kept, and it joins
// the batch that is added when full; what is left out is reported as it goes.
class Import {
 public:
  // Keeps references to the folder, request and streams, so they must outlive the object.
  Import(const std::string& folder, const ImportRequest& request, std::ostream& out, std::ostream& errors)
      : folder_(folder),
        request_(request),
        unit_(request.format == Format::kCsv ? "row" : "line"),
        out_(out),
        errors_(errors),
        writer_(folder, request.add) {}

  ReadSink sink() {
    // Both callbacks hold `this`, so the object must stay in place while a reader uses them.
    return {[this](ReadContact& card) { take(card); }, [this](const InputFault& fault) { report(fault); }};
  }

  // Adds the last batch and says what came of it all: 0 when everything was
  // added (or would be), else 1.
  int finish(const std::string& shownFolder) {
    addBatch();
    const std::string leftOut = keptOut_ == 0 ? "" : "; " + std::to_string(keptOut_) + " not imported (see above)";
    const int code = keptOut_ == 0 && faults_ == 0 ? 0 : 1;
    if (request_.dryRun) {
      out_ << "would add " << contactCount(accepted_) << " (" << withDates_ << " with a birthday or anniversary) to "
           << shownFolder << leftOut << "\n";
      return code;
    }
    const FolderOutcome& outcome = writer_.outcome();
    if (!outcome.ok) {
      // accepted_ also counts contacts read after the adding failed, as take goes on checking and
      // reporting them.
      errors_ << outcome.error << "; " << outcome.contacts << " of the " << accepted_
              << " contacts were added before, the rest not\n";
      return 1;
    }
    out_ << "added " << contactCount(outcome.contacts) << " (" << outcome.relations
         << " relation records with their dates) to " << shownFolder << leftOut << "\n";
    return code;
  }

 private:
  void report(const InputFault& fault) {
    errors_ << where(request_, unit_, fault.line) << fault.message << "\n";
    ++faults_;
  }

  void take(ReadContact& card) {
    Contact& contact = card.contact;
    contact.picture = storedPicturePath(folder_, contact.picture);
    std::vector<std::string> problems = std::move(card.problems);
    // On success this leaves the contact in the record buffers, where keptRecords below picks it
    // up, so a later change to the contact needs another put.
    for (std::string& problem : putContactRecord(contact)) problems.push_back(std::move(problem));
    // Named only for a report: most contacts have none.
    const auto at = [&] { return where(request_, unit_, card.line) + displayName(contact); };
    for (const std::string& problem : problems) errors_ << at() << " is not imported: " << problem << "\n";
    if (!problems.empty()) {
      ++keptOut_;
      return;
    }
    // Runs only once the contact has passed, so a refused card leaves no picture file. It comes
    // before the notes are printed because it may add one.
    if (!card.heldPicture.empty() && !request_.dryRun && writer_.outcome().ok) keepHeldPicture(card);
    for (const std::string& note : card.notes) errors_ << at() << ": " << note << "\n";
    ++accepted_;
    withDates_ += contact.birthday != 0 || contact.anniversary != 0 ? 1 : 0;
    if (request_.dryRun) {
      out_ << "would add " << displayName(contact) << " (" << unit_ << " " << card.line << ")"
           << (card.heldPicture.empty() ? "" : " with the picture the card holds") << "\n";
      // Returning here keeps batch_ empty, so a dry run never reaches writer_.add.
      return;
    }
    batch_.push_back(keptRecords(contact));
    if (batch_.size() >= writer_.options().batchSize) addBatch();
  }

  void keepHeldPicture(ReadContact& card) {
    const SavedPicture saved = savePicture(folder_, card.heldPicture, nextPicture_);
    if (!saved.error.empty()) {
      card.notes.push_back("the picture held in the card is not kept: " + saved.error);
      return;
    }
    card.contact.picture = saved.path;
    // The first put held the old picture path, so the buffers are filled again before keptRecords
    // reads them.
    putContactRecord(card.contact);  // a short path of plain letters: it fits
  }

  void addBatch() {
    if (!batch_.empty() && writer_.outcome().ok) writer_.add(batch_);
    // Cleared even when the writer has failed, so the remaining input is still checked without
    // piling up.
    batch_.clear();
  }

  const std::string& folder_;
  const ImportRequest& request_;
  const char* unit_;
  std::ostream& out_;
  std::ostream& errors_;
  ContactWriter writer_;
  std::vector<ContactRecords> batch_;
  std::size_t accepted_ = 0, keptOut_ = 0, withDates_ = 0, faults_ = 0;
  unsigned nextPicture_ = 1;
};

}  // namespace

int importContacts(std::string_view text, const std::string& folder, const ImportRequest& request, std::ostream& out,
                   std::ostream& errors) {
  // Absolute: the writer works inside the folder once it has opened the files.
  const std::string absoluteFolder = std::filesystem::absolute(folder).lexically_normal().string();
  Import import(absoluteFolder, request, out, errors);
  if (request.format == Format::kCsv) {
    readCsv(text, import.sink());
  } else {
    readVCards(text, import.sink());
  }
  return import.finish(folder);
}

}  // namespace contacts
