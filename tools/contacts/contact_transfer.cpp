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

std::string displayName(const Contact& contact) {
  if (contact.lastName.empty() || contact.firstName.empty()) {
    const std::string name = contact.lastName + contact.firstName;
    return name.empty() ? "(no name)" : name;
  }
  return contact.lastName + ", " + contact.firstName;
}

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
    if (text.size() >= kWriteChunk) {
      out << text;
      text.clear();
    }
  });
  if (outcome.ok) header();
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

int importContacts(std::string_view text, const std::string& givenFolder, const ImportRequest& request,
                   std::ostream& out, std::ostream& errors) {
  // Absolute: the writer works inside the folder once it has opened the files.
  const std::string folder = std::filesystem::absolute(givenFolder).lexically_normal().string();
  const char* unit = request.format == Format::kCsv ? "row" : "line";
  ContactWriter writer(folder, request.add);
  std::vector<ContactRecords> batch;
  std::size_t accepted = 0, keptOut = 0, withDates = 0, faults = 0;
  unsigned nextPicture = 1;
  const auto addBatch = [&] {
    if (!batch.empty() && writer.outcome().ok) writer.add(batch);
    batch.clear();
  };
  ReadSink sink;
  sink.fault = [&](const InputFault& fault) {
    errors << where(request, unit, fault.line) << fault.message << "\n";
    ++faults;
  };
  sink.contact = [&](ReadContact& card) {
    Contact& contact = card.contact;
    contact.picture = storedPicturePath(folder, contact.picture);
    std::vector<std::string> problems = std::move(card.problems);
    for (std::string& problem : putContactRecord(contact)) problems.push_back(std::move(problem));
    const std::string at = where(request, unit, card.line) + displayName(contact);
    for (const std::string& problem : problems) errors << at << " is not imported: " << problem << "\n";
    if (!problems.empty()) {
      ++keptOut;
      return;
    }
    if (!card.heldPicture.empty() && !request.dryRun) {
      const SavedPicture saved = savePicture(folder, card.heldPicture, nextPicture);
      if (saved.error.empty()) {
        contact.picture = saved.path;
        putContactRecord(contact);  // a short path of plain letters: it fits
      } else {
        card.notes.push_back("the picture held in the card is not kept: " + saved.error);
      }
    }
    for (const std::string& note : card.notes) errors << at << ": " << note << "\n";
    ++accepted;
    withDates += contact.birthday != 0 || contact.anniversary != 0 ? 1 : 0;
    if (request.dryRun) {
      out << "would add " << displayName(contact) << " (" << unit << " " << card.line << ")"
          << (card.heldPicture.empty() ? "" : " with the picture the card holds") << "\n";
      return;
    }
    batch.push_back(keptRecords(contact));
    if (batch.size() >= writer.options().batchSize) addBatch();
  };
  if (request.format == Format::kCsv) {
    readCsv(text, sink);
  } else {
    readVCards(text, sink);
  }
  addBatch();

  const std::string leftOut = keptOut == 0 ? "" : "; " + std::to_string(keptOut) + " not imported (see above)";
  const bool complete = keptOut == 0 && faults == 0;
  if (request.dryRun) {
    out << "would add " << contactCount(accepted) << " (" << withDates << " with a birthday or anniversary) to "
        << givenFolder << leftOut << "\n";
    return complete ? 0 : 1;
  }
  const FolderOutcome& outcome = writer.outcome();
  if (!outcome.ok) {
    errors << outcome.error << "; " << outcome.contacts << " of the " << accepted
           << " contacts were added before, the rest not\n";
    return 1;
  }
  out << "added " << contactCount(outcome.contacts) << " (" << outcome.relations
      << " relation records with their dates) to " << givenFolder << leftOut << "\n";
  return complete ? 0 : 1;
}

}  // namespace contacts
