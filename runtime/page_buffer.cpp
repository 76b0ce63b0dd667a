/*
 * Keeps a list's rows in one vector and calls the bound list's callback after an edit. Requests
 * outside the rows, a truncation that shortens nothing and clearing an empty buffer return before
 * the callback, so they cause no repaint.
 */
#include "runtime/page_buffer.h"

namespace runtime {

const ListRow* PageBuffer::row(std::size_t n) const {
  if (n < 1 || n > rows_.size()) return nullptr;
  return &rows_[n - 1];
}

void PageBuffer::append(ListRow row) {
  rows_.push_back(std::move(row));
  changed();
}

void PageBuffer::prepend(ListRow row) {
  rows_.insert(rows_.begin(), std::move(row));
  changed();
}

void PageBuffer::remove(std::size_t n) {
  if (n < 1 || n > rows_.size()) return;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(n - 1));
  changed();
}

void PageBuffer::truncate(std::size_t rows) {
  if (rows >= rows_.size()) return;
  rows_.resize(rows);
  changed();
}

void PageBuffer::clear() {
  if (rows_.empty()) return;
  rows_.clear();
  changed();
}

void PageBuffer::changed() {
  if (onChange) onChange();
}

}  // namespace runtime
