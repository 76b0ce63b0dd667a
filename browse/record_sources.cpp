// The two reading modes of a list: the file read directly along its key
// (key mode), and the ordered reader over the file and key (view mode).
#include "browse/record_source.h"

#include "runtime/ordered_reader.h"
#include "runtime/stored_text.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace browse {

namespace {

bool succeeded() { return zdb::lastErrorCode() == 0; }

class KeyModeSource : public RecordSource {
 public:
  explicit KeyModeSource(data::KeyRef key) : file_(*key.file), key_(key.declaration()) {}

  void startAtBeginning() override { statements::SetKey(file_, key_); }
  void startAtValue() override { statements::SetKeyAt(file_, key_); }
  // The lists never show memos.
  bool readForward() override {
    statements::SkipMemos(file_);
    statements::Next(file_);
    return succeeded();
  }
  bool readBackward() override {
    statements::SkipMemos(file_);
    statements::Previous(file_);
    return succeeded();
  }
  std::string position() override {
    std::string position = statements::KeyPositionString(file_, key_);
    return succeeded() ? position : std::string();
  }
  void resetTo(const std::string& position) override { statements::ResetKey(file_, key_, position); }
  bool regetAt(const std::string& position) override {
    statements::RegetByKey(file_, key_, position);
    return succeeded();
  }
  // Record number 0 never exists: the file is left without a current record.
  void forgetCurrent() override { statements::GetByRecord(file_, 0); }
  void send(std::string_view request) override { statements::Send(file_, request); }

 private:
  zdb::FileDeclaration& file_;
  const zdb::KeyDeclaration& key_;
};

class ViewModeSource : public RecordSource {
 public:
  explicit ViewModeSource(data::KeyRef key) : file_(*key.file), reader_(*key.file, key.declaration()) {}

  void startAtBeginning() override { reader_.startAtBeginning(); }
  void startAtValue() override { reader_.startAtValue(); }
  bool readForward() override { return reader_.next(); }
  bool readBackward() override { return reader_.previous(); }
  std::string position() override { return reader_.position(); }
  void resetTo(const std::string& position) override { reader_.reset(position); }
  bool regetAt(const std::string& position) override { return reader_.reget(position); }
  void forgetCurrent() override { reader_.forget(); }
  // Driver requests go to the file, not to the reader.
  void send(std::string_view request) override { statements::Send(file_, request); }
  void close() override { reader_.close(); }

 private:
  zdb::FileDeclaration& file_;
  runtime::OrderedReader reader_;
};

}  // namespace

std::unique_ptr<RecordSource> keyModeSource(data::KeyRef key) { return std::make_unique<KeyModeSource>(key); }
std::unique_ptr<RecordSource> viewModeSource(data::KeyRef key) { return std::make_unique<ViewModeSource>(key); }

bool samePosition(std::string_view a, std::string_view b) {
  return runtime::withoutTrailingBlanks(a) == runtime::withoutTrailingBlanks(b);
}

bool isBlankPosition(std::string_view position) { return runtime::withoutTrailingBlanks(position).empty(); }

}  // namespace browse
