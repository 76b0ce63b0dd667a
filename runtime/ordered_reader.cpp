/*
 * Reads a file's records in key order, forward or backward, while remembering its own position. A
 * read needs an open reader and a starting point, set by one of the start methods or by reset.
 * Since each later read first returns to the remembered record, other use of the same file in
 * between does not disturb the order.
 */
#include "runtime/ordered_reader.h"

#include "zdb/engine_error.h"
#include "zdb/error_codes.h"
#include "zdb/statements.h"

namespace runtime {

void OrderedReader::open(int accessMode) {
  accessMode_ = accessMode;
  open_ = true;
}

// accessMode_ is kept, so the start methods can close and reopen in the same mode.
void OrderedReader::close() {
  open_ = false;
  start_ = Start::kNone;
  current_.clear();
}

void OrderedReader::startAtBeginning() {
  close();
  statements::SetKey(file_, key_);
  open(accessMode_);
  start_ = Start::kFresh;
}

void OrderedReader::startAtValue() {
  close();
  statements::SetKeyAt(file_, key_);
  open(accessMode_);
  start_ = Start::kFresh;
}

void OrderedReader::reset(std::string_view position) {
  current_.assign(position);
  statements::ResetKey(file_, key_, position);
  start_ = Start::kFresh;
}

bool OrderedReader::next() { return read(true); }
bool OrderedReader::previous() { return read(false); }

bool OrderedReader::read(bool forward) {
  if (!open_ || start_ == Start::kNone) {
    zdb::clearErrorState();
    zdb::postError(zdb::kRecordNotAvailable, &file_);
    return false;
  }
  if (start_ == Start::kCurrent) {
    // Back to the reader's own record; that read returns it again.
    statements::ResetKey(file_, key_, current_);
    if (!file_.memos.empty()) statements::SkipMemos(file_);
    if (forward) statements::Next(file_);
    else statements::Previous(file_);
  }
  // Requested anew for each read, including the repositioning one above.
  if (!file_.memos.empty()) statements::SkipMemos(file_);
  if (forward) statements::Next(file_);
  else statements::Previous(file_);
  // A failed read keeps current_ and start_, so position() still names the last record read.
  if (zdb::lastErrorCode() != 0) return false;
  current_ = statements::KeyPositionString(file_, key_);
  start_ = Start::kCurrent;
  return zdb::lastErrorCode() == 0;
}

std::string OrderedReader::position() {
  if (current_.empty()) {
    zdb::clearErrorState();
    zdb::postError(zdb::kRecordNotAvailable, &file_);
    return {};
  }
  return current_;
}

// Drops the reader's position even on success; reading on needs a new start or reset.
bool OrderedReader::reget(std::string_view position) {
  statements::RegetByKey(file_, key_, position);
  const bool ok = zdb::lastErrorCode() == 0;
  forget();
  return ok;
}

void OrderedReader::forget() {
  current_.clear();
  start_ = Start::kNone;
}

}  // namespace runtime
