// PageQueue: the pages of one report run, one entry per page in page order.
// An entry is the page image's name (at most 80 characters); the images
// themselves wait in a spool file of the run, so that a long report does not
// hold its pages in memory. The queue removes its spool file when it is
// emptied or goes. A picture control shown a page name draws that page.
#pragma once

#include <QTemporaryFile>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/page_image.h"

namespace runtime {

class PageQueue {
 public:
  PageQueue();
  ~PageQueue();
  PageQueue(const PageQueue&) = delete;
  PageQueue& operator=(const PageQueue&) = delete;

  int count() const { return static_cast<int>(entries_.size()); }
  // Pages are numbered from 1, as the preview counts them.
  const std::string& entry(int page) const { return entries_.at(page - 1).name; }
  // False when the spool file cannot be written (the disk is full).
  bool append(const PageImage& page);
  // An empty page when the number is out of range or the spool cannot be read.
  PageImage page(int page) const;
  void clear();

  // The queue and page number a page name belongs to, while its queue lives.
  struct Found {
    const PageQueue* queue;
    int page;
  };
  static std::optional<Found> find(std::string_view name);

 private:
  struct Entry {
    std::string name;
    qint64 offset;
    qint64 size;
  };
  int id_;
  std::unique_ptr<QTemporaryFile> spool_;
  std::vector<Entry> entries_;
};

}  // namespace runtime
