// Walks over a row by its field descriptors: clearing a record, and converting
// its text fields between the Windows (ANSI) and the OEM character set.
//
// Overlaid fields are skipped: their bytes belong to an earlier field, which
// is cleared or converted already (converting them twice would corrupt them).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zdb/record_descriptor.h"

namespace zdb {

// Every field to its empty value: fixed text to spaces, everything else
// (numbers, terminated and counted text) to zero bytes. Groups are cleared
// through their members. A record cleared again and again keeps the runs of
// bytes its fields' empty values make: a few fills instead of one a field.
struct EmptyRun {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::uint8_t value = 0;
};
std::vector<EmptyRun> emptyRunsOf(const std::vector<FieldDescriptor>& fields);
void clearRecord(const std::vector<EmptyRun>& empty, std::span<std::uint8_t> row);

// The bytes of a row that are text: every text field (fixed, terminated,
// counted without its length byte), in field order, a field that starts where
// the previous text ends joined to it. A row converts as a few runs instead of
// field by field.
struct TextRun {
  std::size_t offset = 0;
  std::size_t length = 0;
};
std::vector<TextRun> textRunsOf(const std::vector<FieldDescriptor>& fields);

// In place, every text field (fixed, terminated, counted; the length byte of
// counted text is left alone). Other fields are left as they are.
void convertRowToOem(const std::vector<TextRun>& text, std::span<std::uint8_t> row);
void convertRowToAnsi(const std::vector<TextRun>& text, std::span<std::uint8_t> row);

}  // namespace zdb
