// A page buffer: the rows a list control shows, as the list's data source.
// Row 1 is the top line. A row holds its cells (the shown columns first, then
// any further values its owner keeps with it) and the record's row position,
// which only its owner interprets. The owner changes rows; the list that is
// bound to the buffer repaints on every change.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "runtime/display_picture.h"

namespace runtime {

struct ListRow {
  std::vector<PictureValue> cells;
  std::string position;
};

class PageBuffer {
 public:
  std::size_t rowCount() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // Row n, counted from 1; null beyond the rows.
  const ListRow* row(std::size_t n) const;

  void append(ListRow row);
  void prepend(ListRow row);
  void remove(std::size_t n);  // row n; nothing beyond the rows
  void truncate(std::size_t rows);
  void clear();

  // Called after every change, by the list bound to the buffer.
  std::function<void()> onChange;

 private:
  void changed();
  std::vector<ListRow> rows_;
};

}  // namespace runtime
