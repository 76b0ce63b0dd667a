#include "zdb/row_fields.h"

#include <algorithm>

#include "zdb/charset.h"

namespace zdb {

namespace {

// The field's bytes within the row (cut at the row's end, should a caller
// hand a shorter row than the record length).
std::span<std::uint8_t> bytesOf(const FieldDescriptor& f, std::span<std::uint8_t> row) {
  if (f.offset >= row.size()) return {};
  return row.subspan(f.offset, std::min<std::size_t>(f.size, row.size() - f.offset));
}

void addRun(std::vector<TextRun>& runs, std::size_t offset, std::size_t length) {
  if (length == 0) return;
  if (!runs.empty() && runs.back().offset + runs.back().length == offset) {
    runs.back().length += length;
    return;
  }
  runs.push_back(TextRun{offset, length});
}

template <typename Convert>
void convertRuns(const std::vector<TextRun>& runs, std::span<std::uint8_t> row, Convert convert) {
  for (const TextRun& run : runs) {
    if (run.offset >= row.size()) continue;
    convert(row.subspan(run.offset, std::min(run.length, row.size() - run.offset)));
  }
}

}  // namespace

std::vector<TextRun> textRunsOf(const std::vector<FieldDescriptor>& fields) {
  std::vector<TextRun> runs;
  for (const FieldDescriptor& f : fields) {
    if (f.overlay || !isTextType(f.type)) continue;
    if (f.type != kPString) {
      addRun(runs, f.offset, f.size);
      continue;
    }
    const std::size_t width = f.elementWidth();
    for (std::size_t at = 0; width > 0 && at < f.size; at += width) {
      const std::size_t element = std::min<std::size_t>(width, f.size - at);
      addRun(runs, f.offset + at + 1, element - 1);
    }
  }
  return runs;
}

void clearRecord(const std::vector<FieldDescriptor>& fields, std::span<std::uint8_t> row) {
  // Neighbouring fields with the same empty value are filled as one.
  std::span<std::uint8_t> pending;
  std::uint8_t pendingValue = 0;
  for (const FieldDescriptor& f : fields) {
    if (f.overlay || f.type == kGroup) continue;
    const std::span<std::uint8_t> bytes = bytesOf(f, row);
    const std::uint8_t value = f.type == kString ? ' ' : 0;
    if (!pending.empty() && value == pendingValue && bytes.data() == pending.data() + pending.size()) {
      pending = std::span<std::uint8_t>(pending.data(), pending.size() + bytes.size());
      continue;
    }
    std::fill(pending.begin(), pending.end(), pendingValue);
    pending = bytes;
    pendingValue = value;
  }
  std::fill(pending.begin(), pending.end(), pendingValue);
}

void convertRowToOem(const std::vector<TextRun>& text, std::span<std::uint8_t> row) {
  convertRuns(text, row, [](std::span<std::uint8_t> bytes) { charset::ansiToOem(bytes); });
}

void convertRowToAnsi(const std::vector<TextRun>& text, std::span<std::uint8_t> row) {
  convertRuns(text, row, [](std::span<std::uint8_t> bytes) { charset::oemToAnsi(bytes); });
}

void convertRowToOem(const std::vector<FieldDescriptor>& fields, std::span<std::uint8_t> row) {
  convertRowToOem(textRunsOf(fields), row);
}

void convertRowToAnsi(const std::vector<FieldDescriptor>& fields, std::span<std::uint8_t> row) {
  convertRowToAnsi(textRunsOf(fields), row);
}

}  // namespace zdb
