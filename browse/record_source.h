// Where a list's records come from: one data file in the order of one key,
// read in one of the two reading modes of the browses.
//
//  - key mode reads the file directly along the key; the file's current
//    record gives the row position, and every read skips the memos;
//  - view mode reads through an ordered reader over the file and key, which
//    keeps its own current record.
//
// Every read fills the file's record buffer and answers false when the error
// code is not 0 afterwards (end or beginning of the order, or any failure).
// Row positions are opaque: only stored, compared and handed back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "data/field.h"

namespace browse {

class RecordSource {
 public:
  virtual ~RecordSource() = default;

  // The next forward read gives the first record, the next backward read the last.
  virtual void startAtBeginning() = 0;
  // From the key value in the record buffer: forward gives the first record
  // whose key is equal or greater, backward the last one equal or smaller.
  virtual void startAtValue() = 0;
  virtual bool readForward() = 0;
  virtual bool readBackward() = 0;
  // The current record's row position; blank when there is none.
  virtual std::string position() = 0;
  // The next read in either direction returns the record at `position` itself.
  virtual void resetTo(const std::string& position) = 0;
  // Reads the record at `position` into the record buffer.
  virtual bool regetAt(const std::string& position) = 0;
  // Afterwards there is no current record: the position is blank.
  virtual void forgetCurrent() = 0;
  // A driver request to the file; its answer is not examined.
  virtual void send(std::string_view request) = 0;
  // View mode closes its reader when the browse ends.
  virtual void close() {}
};

std::unique_ptr<RecordSource> keyModeSource(data::KeyRef key);
std::unique_ptr<RecordSource> viewModeSource(data::KeyRef key);

// Positions compare as blank-padded texts: trailing blanks do not count.
bool samePosition(std::string_view a, std::string_view b);
bool isBlankPosition(std::string_view position);

}  // namespace browse
