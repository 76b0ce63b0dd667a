/*
 * Converts a contact's texts between UTF-8 and the shared buffers of the names and relations
 * files, in both directions. A put first converts everything into local strings and only then
 * writes the buffers. What is read back, kept or copied to the relation record comes from those
 * same buffers, so order matters: keptRecords follows a successful put, and putRelationRecord
 * follows a put or restore of the same contact.
 */
#include "tools/contacts/contact_records.h"

#include <algorithm>

#include "data/relations.h"
#include "data/zorb.h"
#include "tools/contacts/contact_fields.h"
#include "tools/contacts/contact_text.h"

namespace contacts {

namespace {

using namespace data;

zdb::charset::CharSet namesCharSet() {
  return zorb.has(zdb::kOemCharSet) ? zdb::charset::CharSet::kOem : zdb::charset::CharSet::kAnsi;
}

// The text as the field will hold it, or a problem named by the label.
RecordText fitted(std::string_view label, const std::string& utf8, std::size_t length, bool multiLine,
                  std::vector<std::string>& problems) {
  RecordText text = recordTextOfUtf8(utf8, namesCharSet(), multiLine);
  const auto shown = [&] { return std::string(label) + " \"" + utf8 + "\""; };
  if (!text.problem.empty()) {
    problems.push_back(shown() + " " + text.problem);
  } else if (text.ansi.size() > length) {
    // Counted in ANSI bytes, one per character: "é" takes 1 place here though it is 2 bytes in
    // UTF-8.
    problems.push_back(shown() + " has " + std::to_string(text.ansi.size()) + " characters; the field holds " +
                       std::to_string(length));
  }
  return text;
}

}  // namespace

std::vector<std::string> putContactRecord(const Contact& contact) {
  std::vector<std::string> problems;
  std::vector<std::string> texts;
  texts.reserve(kTextFields.size());
  for (const TextField& f : kTextFields) {
    // A text that fails does not stop the loop, so one call returns the problems of all the
    // fields.
    texts.push_back(fitted(f.label, contact.*f.member, f.field->length, false, problems).ansi);
  }
  const std::string comments =
      fitted(kCommentsLabel, contact.comments, ZOR_COMMENTS.declaration().size, true, problems).ansi;
  if (!problems.empty()) return problems;

  clearRecord(zorb);
  clearMemos(zorb);
  // Pairs by position: texts[i] was made from kTextFields[i] above.
  for (std::size_t i = 0; i < kTextFields.size(); ++i) kTextFields[i].field->set(texts[i]);
  ZOR_COMMENTS.set(comments);
  return problems;
}

Contact contactOfRecord() {
  Contact contact;
  for (const TextField& f : kTextFields) contact.*f.member = utf8OfRecordText(f.field->get());
  contact.comments = utf8OfRecordText(ZOR_COMMENTS.get());
  return contact;
}

ContactRecords keptRecords(const Contact& contact) {
  return {zorb.record, ZOR_COMMENTS.declaration().buffer, contact.birthday, contact.anniversary};
}

void restoreRecords(const ContactRecords& records) {
  // Copies into the buffers in place, so the kept bytes must not be longer than the buffers they
  // came from.
  std::copy(records.names.begin(), records.names.end(), zorb.record.begin());
  std::copy(records.comments.begin(), records.comments.end(), ZOR_COMMENTS.declaration().buffer.begin());
}

void putRelationRecord(const ContactRecords& records) {
  clearRecord(RELATIONS);
  clearMemos(RELATIONS);
  REL_LAST_NAME.set(ZOR_LAST_NAME.get());
  REL_FIRST_NAME.set(ZOR_FIRST_NAME.get());
  REL_RELATION.set(ZOR_RELATIONSHIP.get());
  REL_BIRTHDAY.set(records.birthday);
  REL_ANNIVERSARY.set(records.anniversary);
}

}  // namespace contacts
