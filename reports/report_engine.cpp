#include "reports/report_engine.h"

#include <QDir>
#include <algorithm>
#include <cstdint>
#include <memory>

#include "data/file_use.h"
#include "reports/progress_window.h"
#include "reports/report_preview.h"
#include "runtime/call_state.h"
#include "runtime/control.h"
#include "runtime/display_picture.h"
#include "runtime/events.h"
#include "runtime/message_box.h"
#include "runtime/page_queue.h"
#include "runtime/printing.h"
#include "runtime/window.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace reports {

namespace {

namespace event = runtime::event;
using namespace reports::progress;

// One run of a report, from its start to its end steps.
class ReportRun {
 public:
  explicit ReportRun(ReportSettings settings)
      : settings_(std::move(settings)), file_(*settings_.file), report_(settings_.report()) {}

  QCoro::Task<void> run() {
    call_ = call::takeOverRequest();  // the response starts cancelled
    auto entered = files_.enter({&file_});
    const bool open = co_await std::move(entered);
    if (!open) {  // only where a halt does not end the program
      call::storeResponse(call_);
      co_return;
    }
    totalBytes_ = statements::Bytes(file_);
    openProgressWindow();
    statements::Send(file_, "QUICKSCAN=on");

    co_await eventLoop();

    statements::Send(file_, "QUICKSCAN=off");
    if (call_.response == call::kCompleted) {
      report_.endReport();
      if (!report_.healthy()) co_await tellOfLostPages();
      if (pages_.count() > 0) {
        co_await REPORTPREVIEW(pages_);
        if (CallResponse == call::kCompleted) {
          auto printing = runtime::printPages(pages_, settings_.documentName);
          co_await std::move(printing);
        }
      }
    }
    report_.close();
    pages_.clear();
    files_.release();
    window_->close();
    call::storeResponse(call_);
  }

 private:
  // The pages wait in a spool file; a page that could not be written there
  // ends the report, and the user learns why it is short.
  QCoro::Task<void> tellOfLostPages() {
    auto told = runtime::message(
        QStringLiteral("Not every page of the report could be kept in the temporary folder %1: it cannot be written, "
                       "or its disk is full.%2")
            .arg(QDir::tempPath(), pages_.count() > 0 ? QStringLiteral("\nThe preview shows the pages kept.") : QString()),
        QStringLiteral("Generating Report"), runtime::Icon::kExclamation);
    co_await std::move(told);
  }

  void openProgressWindow() {
    window_ = std::make_unique<runtime::Window>(windowDefinition(settings_.progressLabel));
    window_->open();
    window_->setSize(kBar, 0, kBarHeight);
    window_->setText(kPercentText, QStringLiteral("0.0% Completed"));
    window_->setText(0, QStringLiteral("Generating Report"));
    window_->setText(kUpperText, QString());
  }

  QCoro::Task<void> eventLoop() {
    for (;;) {
      const bool open = co_await window_->accept();
      if (!open) co_return;
      switch (window_->eventCode()) {
        case event::kOpenWindow:
          startScan();
          break;
        case event::kTimer:
          renderSlice();
          break;
        case event::kAccepted:
          if (window_->field() == kCancel) {
            call_.response = call::kCancelled;
            window_->post(event::kCloseWindow);
          }
          break;
        default:
          break;  // closing by the close box leaves the response cancelled
      }
    }
  }

  void startScan() {
    statements::SetFile(file_);
    if (!read()) {  // an empty file, or a read error
      call_.response = call::kCancelled;
      window_->post(event::kCloseWindow);
      return;
    }
    resumeAt_ = statements::Position(file_);
    report_.open(pages_);
    window_->setTimer(settings_.timerInterval);
  }

  void renderSlice() {
    if (!report_.isOpen() || !resumeScan()) return;
    for (int i = 0; i < kRecordsPerCycle; ++i) {
      report_.printDetail();
      if (!read() || !report_.healthy()) {
        call_.response = call::kCompleted;
        window_->setTimer(0);
        window_->post(event::kCloseWindow);
        return;
      }
    }
    resumeAt_ = statements::Position(file_);
  }

  // Between two slices other threads may have used the file: its sequence
  // and record buffer are shared. The record read last, not printed yet, is
  // read again and the scan goes on after it.
  bool resumeScan() {
    if (resumeAt_ == 0) return true;
    statements::SetFileAt(file_, resumeAt_);
    readNext();
    if (zdb::lastErrorCode() == 0) return true;
    call_.response = call::kCompleted;  // as if the file had ended: the pages so far go to the preview
    window_->post(event::kCloseWindow);
    return false;
  }

  void readNext() {
    if (!settings_.printsMemos) statements::SkipMemos(file_);
    statements::Next(file_);
  }

  // One record in record order; false at the end of the file or on an error.
  bool read() {
    readNext();
    if (zdb::lastErrorCode() != 0) return false;
    bytesDone_ += statements::Bytes(file_);
    if (percentTenths_ < 1000) showProgress();
    return true;
  }

  void showProgress() {
    percentTenths_ = totalBytes_ <= 0 ? 1000
                                      : static_cast<int>(std::min<std::int64_t>(1000, bytesDone_ * 1000 / totalBytes_));
    if (percentTenths_ == shownTenths_) return;
    shownTenths_ = percentTenths_;
    static const auto picture = runtime::DisplayPicture::fromSpec("N5.1");
    const std::string percent = std::to_string(percentTenths_ / 10) + "." + std::to_string(percentTenths_ % 10);
    window_->setSize(kBar, percentTenths_ / 10, kBarHeight);
    window_->setText(kPercentText, runtime::fromAnsi(picture->format(percent)) + QStringLiteral("% Completed"));
  }

  ReportSettings settings_;
  data::DataFile& file_;
  data::FileUse files_;
  runtime::ReportStructure report_;
  runtime::PageQueue pages_;
  std::unique_ptr<runtime::Window> window_;
  call::Call call_{};
  std::int32_t totalBytes_ = 0;
  std::int64_t bytesDone_ = 0;
  int percentTenths_ = 0;
  int shownTenths_ = 0;
  std::int32_t resumeAt_ = 0;
};

}  // namespace

QCoro::Task<void> runReport(ReportSettings settings) {
  ReportRun run(std::move(settings));
  co_await run.run();
}

}  // namespace reports
