/*
 * Works in two steps: field descriptors are first reduced to lists of byte runs, and those lists
 * are then applied in place to rows. textRunsOf supplies both character set converters,
 * emptyRunsOf supplies clearRecord. The lists hold offsets, not pointers into a row, so one list
 * serves every row of the same layout and goes stale if the descriptors change.
 */
#include "zdb/row_fields.h"

#include <algorithm>

#include "zdb/charset.h"

namespace zdb {

namespace {

// Joins only with the last run, and only when it ends exactly at `offset`: 0+10 followed by 10+5
// becomes 0+15, while a gap of one byte starts a new run.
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
    // Must come before subspan, which is undefined for an offset past the row's end.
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
    // Each array element has its own length byte, so elements never join: offset 20, size 12,
    // width 4 gives runs of 3 bytes at 21, 25 and 29. A zero width would never advance `at`, hence
    // the test.
    for (std::size_t at = 0; width > 0 && at < f.size; at += width) {
      const std::size_t element = std::min<std::size_t>(width, f.size - at);
      addRun(runs, f.offset + at + 1, element - 1);
    }
  }
  return runs;
}

std::vector<EmptyRun> emptyRunsOf(const std::vector<FieldDescriptor>& fields) {
  // Neighbouring fields with the same empty value are filled as one.
  std::vector<EmptyRun> runs;
  for (const FieldDescriptor& f : fields) {
    if (f.overlay || f.type == kGroup || f.size == 0) continue;
    const std::uint8_t value = f.type == kString ? ' ' : 0;
    // The values must match too: a space-filled field next to a zero-filled one needs its own run.
    if (!runs.empty() && runs.back().value == value && runs.back().offset + runs.back().length == f.offset) {
      runs.back().length += f.size;
      continue;
    }
    runs.push_back(EmptyRun{f.offset, f.size, value});
  }
  return runs;
}

void clearRecord(const std::vector<EmptyRun>& empty, std::span<std::uint8_t> row) {
  // Cut at the row's end, should a caller hand a row shorter than the record.
  for (const EmptyRun& run : empty) {
    if (run.offset >= row.size()) continue;
    const std::span<std::uint8_t> bytes = row.subspan(run.offset, std::min(run.length, row.size() - run.offset));
    std::fill(bytes.begin(), bytes.end(), run.value);
  }
}


void convertRowToOem(const std::vector<TextRun>& text, std::span<std::uint8_t> row) {
  convertRuns(text, row, [](std::span<std::uint8_t> bytes) { charset::ansiToOem(bytes); });
}

void convertRowToAnsi(const std::vector<TextRun>& text, std::span<std::uint8_t> row) {
  convertRuns(text, row, [](std::span<std::uint8_t> bytes) { charset::oemToAnsi(bytes); });
}

}  // namespace zdb
