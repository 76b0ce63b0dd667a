// The bug-report form: the form engine with the bug_report settings (SAVE
// is its OK button, and an add that duplicates an authorization number is
// refused with the key's name), plus the PRINT button that runs BUG_PRINT.
#include "forms/bugs_update.h"

#include <cstdint>
#include <string>

#include "data/bug_report.h"
#include "data/entry_image.h"
#include "forms/bugs_update_window.h"
#include "forms/form_engine.h"
#include "runtime/called_procedures.h"
#include "runtime/events.h"
#include "zdb/statements.h"

namespace {

using namespace forms::bugs_update;

// The report reads every bug report through the very record and memo
// buffers this form edits and leaves the file standing on the last record it
// read. Kept across it: what the form holds (typed, not saved yet), so that a
// later SAVE writes that; and the record the file stood on, so that saving a
// change checks and writes the record the form started from.
class FormRecordKept {
 public:
  explicit FormRecordKept(data::DataFile& file)
      : file_(file),
        buffers_(data::takeEntryImage(file)),
        current_(statements::Position(file)),
        position_(statements::PositionString(file)) {}

  ~FormRecordKept() {
    if (current_ != 0) statements::Reget(file_, position_);  // a record gone meanwhile shows at SAVE
    data::putEntryImage(file_, buffers_);
  }

  FormRecordKept(const FormRecordKept&) = delete;
  FormRecordKept& operator=(const FormRecordKept&) = delete;

 private:
  data::DataFile& file_;
  data::EntryImage buffers_;
  std::int32_t current_;
  std::string position_;
};

class BugsUpdateForm : public forms::FormHooks {
 public:
  runtime::WindowDefinition windowDefinition() const override { return forms::bugs_update::windowDefinition(); }
  int firstField() const override { return kLastName; }
  int okButton() const override { return kSave; }
  int cancelButton() const override { return kCancel; }

  // Without the report in the program there is nothing to print.
  void opened(runtime::Window& window, std::int32_t) override {
    if (!runtime::calledProcedures().BUG_PRINT) window.disable(kPrint);
  }

  QCoro::Task<void> controlEvent(runtime::Window& window) override {
    if (window.eventCode() == runtime::event::kAccepted && window.field() == kPrint) co_await print(window);
  }

 private:
  static QCoro::Task<void> print(runtime::Window& window) {
    const runtime::Procedure report = runtime::calledProcedures().BUG_PRINT;
    if (!report) co_return;
    {
      FormRecordKept kept(data::bug_report);
      co_await report();
    }
    forms::refreshWindow(window);
  }
};

}  // namespace

QCoro::Task<void> BUGS_UPDATE() {
  BugsUpdateForm form;
  co_await forms::runUpdateForm(forms::kBugsUpdateSettings, form);
}
