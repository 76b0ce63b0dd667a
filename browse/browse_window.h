// A browse window: the life of a browse procedure from opening to closing,
// built on the page lists of its window. It takes over the request, opens its
// files and window, keeps the pages current (the window refresh), routes each
// list's events to that list, and runs the Insert, Change, Delete, Select and
// Close actions with the request protocol of the update forms.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "browse/list_settings.h"
#include "browse/page_list.h"
#include "data/file_use.h"
#include "runtime/window.h"

namespace browse {

class BrowseWindow;

struct BrowseSettings {
  runtime::WindowDefinition window;
  ReadingMode mode = ReadingMode::kKey;
  // Opened in this order, released in the same order.
  std::vector<data::DataFile*> files;
  // In the order the window refresh handles them.
  std::vector<ListSettings> lists;
  int selectButton = 0;
  int closeButton = 0;
  // Run at the end of every window refresh, before the redisplay.
  std::function<void(BrowseWindow&)> afterRefresh;
  // An accepted event of a control that is no button of the engine's.
  std::function<void(BrowseWindow&, int field)> onAccepted;
  // Run before a list handles one of its scroll events or keys.
  std::function<void(BrowseWindow&, PageList&)> beforeListEvent;
};

class BrowseWindow {
 public:
  explicit BrowseWindow(BrowseSettings settings);

  // The whole browse procedure: from taking over CallRequest to storing CallResponse.
  QCoro::Task<void> run();

  runtime::Window& window() { return *window_; }
  PageList& list(std::size_t n) { return *lists_[n]; }
  std::size_t listCount() const { return lists_.size(); }

  void syncWindow();

  std::int32_t localRequest = 0;
  std::int32_t entryRequest = 0;
  std::int32_t localResponse = 2;
  std::int32_t refreshAll = 0;

 private:
  void adjustSelectButton(runtime::WindowDefinition& definition) const;
  void focusFirstControl();
  QCoro::Task<void> handleEvent();
  PageList* listOf(int field);
  void handleListEvent(PageList& list, int code);
  QCoro::Task<void> handleListKey(PageList& list);
  QCoro::Task<void> handleButton(int field);
  void postAccepted(int button);

  // Record actions.
  void fetchAll();
  QCoro::Task<void> runForm(PageList& list);
  QCoro::Task<void> insertAction(PageList& list);
  QCoro::Task<void> changeAction(PageList& list);
  QCoro::Task<void> deleteAction(PageList& list);
  void afterAction(PageList& list);

  BrowseSettings settings_;
  std::unique_ptr<runtime::Window> window_;
  std::vector<std::unique_ptr<PageList>> lists_;
  bool windowOpened_ = false;
  bool firstRefresh_ = true;
  data::FileUse files_;
};

}  // namespace browse
