// Test support for the reports: a queue of numbered pages for the preview,
// driving the preview's commands, reading what its page sets show, and
// reading a printed PDF back with poppler's tools.
#pragma once

#include <QAction>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <memory>
#include <optional>

#include "reports/report_preview.h"
#include "runtime/page_picture.h"
#include "runtime/page_queue.h"
#include "tests/forms/form_test_support.h"

namespace reporttest {

using namespace formtest;
using namespace reports::preview;

// Pages that say "Page n" at their top left.
inline std::unique_ptr<runtime::PageQueue> numberedPages(int count) {
  auto pages = std::make_unique<runtime::PageQueue>();
  for (int n = 1; n <= count; ++n) {
    runtime::PageImage page;
    const int font = page.addFont({QStringLiteral("Arial"), 12});
    page.addText(QRect(1000, 1000, -1, -1), font, QStringLiteral("Page %1").arg(n));
    pages->append(page);
  }
  return pages;
}

inline void command(runtime::Window& window, int field) {
  window.menuItem(field)->trigger();
  pump();
}

inline bool enabled(runtime::Window& window, int command) { return window.menuItem(command)->isEnabled(); }

// The page number a picture shows, 0 when it is hidden or shows none.
inline int shownPage(runtime::Window& window, int picture) {
  auto* widget = static_cast<runtime::PagePicture*>(widgetOf(window, picture));
  if (!widget->isVisible()) return 0;
  auto found = runtime::PageQueue::find(widget->pageName().toStdString());
  return found ? found->page : 0;
}

struct Shown {
  int left, right, single, zoom;
  bool operator==(const Shown&) const = default;
};

inline Shown shownPages(runtime::Window& window) {
  return {shownPage(window, kLeftPicture), shownPage(window, kRightPicture), shownPage(window, kSinglePicture),
          shownPage(window, kZoomPicture)};
}

inline void PrintTo(const Shown& s, std::ostream* out) {
  *out << "{left " << s.left << ", right " << s.right << ", single " << s.single << ", zoom " << s.zoom << "}";
}

// What a tool of poppler-utils wrote; nothing when it is missing or fails.
inline std::optional<QString> runTool(const QString& tool, const QStringList& arguments) {
  QProcess process;
  process.start(tool, arguments);
  if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput());
}

inline bool havePoppler() {
  return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

}  // namespace reporttest
