// The text listing of a ZDB file for people (table_dump.h).

#include "zdb/table_dump.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "zdb/btree.h"
#include "zdb/definition_stream.h"
#include "zdb/error_codes.h"
#include "zdb/internal_error.h"
#include "zdb/memo_text.h"
#include "zdb/record_kinds.h"
#include "zdb/stored_schema.h"
#include "zdb/table_check.h"
#include "zdb/table_records.h"
#include "zdb/zdb_file.h"

namespace zdb {
namespace {

// The backslash is escaped along with unprintable bytes, so a \x in the listing is always an
// escape and never stored text. Bytes 41 0A 5C come out as A\x0A\x5C.
std::string shown(ByteView bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      text += static_cast<char>(b);
    } else {
      // Four characters, backslash, x and two hex digits, plus the closing NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      text += escaped;
    }
  }
  return text;
}

// Takes off trailing spaces only. A text of nothing but spaces gives npos and becomes empty, while
// "AB  " has its last other character at 1 and keeps two characters.
std::string trimmed(std::string text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string fieldValue(const FieldDescriptor& field, ByteView row) {
  // The definition and the row are read separately, so a field can reach past a short row. Offset
  // 8 and size 4 in a row of 10 bytes gives "?" instead of a read beyond the end.
  if (static_cast<std::size_t>(field.offset) + field.size > row.size()) return "?";
  const ByteView bytes = row.subspan(field.offset, field.size);
  std::int32_t value = 0;
  switch (field.type) {
    case kLong:
    case kULong:
      // An array of longs leaves the switch here and is shown as hex, like the types without a
      // case of their own.
      if (field.elementCount != 1) break;
      std::memcpy(&value, bytes.data(), 4);
      // The same four bytes are read either way: FF FF FF FF is -1 as kLong and 4294967295 as
      // kULong.
      return field.type == kLong ? std::to_string(value) : std::to_string(static_cast<std::uint32_t>(value));
    case kString:
      return "'" + trimmed(shown(bytes)) + "'";
    case kCString: {
      // Without a NUL the search ends at the end of the field, and the whole field is shown.
      const auto nul = std::find(bytes.begin(), bytes.end(), 0);
      return "'" + shown(ByteView(bytes.begin(), nul)) + "'";
    }
    default:
      break;
  }
  std::string hex;
  for (std::uint8_t b : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", b);
    hex += pair;
  }
  return hex;
}

void dumpDefinition(const TableSchema& schema, std::ostream& out) {
  out << "  record length " << schema.recordLength << "\n";
  for (const FieldDescriptor& field : schema.fields) {
    out << "  field " << field.number << " " << field.name << " type " << int(field.type) << " at " << field.offset
        << " size " << field.size << (field.overlay ? " overlay" : "") << "\n";
  }
  for (const KeyDescriptor& key : schema.keys) {
    out << "  key " << int(key.number) << " " << key.name << " flags " << int(key.flags) << " components";
    for (const KeyComponent& component : key.components) {
      // A plus marks an ascending component, a minus a descending one. component.field is an index
      // into schema.fields, not the field's printed number.
      out << " " << (component.descending ? "-" : "+") << schema.fields[component.field].name;
    }
    out << "\n";
  }
  for (const MemoDescriptor& memo : schema.memos) out << "  memo " << memo.name << " size " << memo.size << "\n";
}

// False when the table's definition cannot be read: its rows are not shown.
bool dumpTable(ZdbFile& file, const std::string& name, std::uint32_t number, std::ostream& out) {
  // Written before the definition is read, so that a table with an unreadable definition is still
  // named in the listing.
  out << "table '" << name << "' number " << number << "\n";
  // Each of the three steps runs only when the one before gave a value, so a failure in any of
  // them ends in the one test of schema below.
  const auto stream = readDefinition(file, number);
  const auto definition = stream ? readDefinitionStream(*stream) : std::nullopt;
  const auto schema = definition ? schemaOfDefinition(*definition, false) : std::nullopt;
  if (!schema) {
    out << "  the definition cannot be read\n";
    return false;
  }
  dumpDefinition(*schema, out);
  if (auto statistics = readTableStatistics(file, number, kDataKind)) out << "  rows counted " << statistics->count << "\n";
  forEachWithPrefix(file, kindPrefix(number, kDataKind), [&](const ZdbRecord& record) {
    // A row key is the five-byte prefix followed by a four-byte row number. Records of another key
    // length are passed over, and returning true carries the walk on.
    if (record.keyLength != 9) return true;
    out << "  row " << idNumber(record.key().subspan(5)) << ":";
    for (const FieldDescriptor& field : schema->fields) {
      if (field.type == kGroup || field.overlay) continue;
      out << " " << field.name << "=" << fieldValue(field, record.data());
    }
    out << "\n";
    return true;
  });
  // Keyed by row number, then memo number, so chunks of one memo are joined in the order of the
  // walk and memos are listed row by row. Escaping works byte by byte, so a chunk boundary does
  // not change the text.
  std::map<std::pair<std::uint32_t, std::uint8_t>, std::string> memos;
  forEachWithPrefix(file, kindPrefix(number, kMemoKind), [&](const ZdbRecord& record) {
    if (const auto key = readMemoChunkKey(record)) memos[{key->recordNumber, key->memo}] += shown(record.data());
    return true;
  });
  for (const auto& [where, text] : memos) {
    // A memo number the definition does not hold is shown by its number, so its text is not lost
    // from the listing.
    const std::string memoName = where.second < schema->memos.size() ? schema->memos[where.second].name
                                                                      : "memo " + std::to_string(where.second);
    out << "  memo " << memoName << " of row " << where.first << ": " << text << "\n";
  }
  return true;
}

}  // namespace

int dumpZdbFile(const std::string& path, std::ostream& out) {
  if (auto empty = emptyFileFinding(path)) {
    out << path << ": " << *empty << "\n";
    return kInvalidDataFile;
  }
  try {
    int error = kOk;
    auto file = openZdbFile(path, OpenMode{FileAccess::read, FileSharing::denyNone, false}, error);
    if (!file) {
      out << path << ": cannot be opened (error " << error << ": " << errorText(error) << ")\n";
      return error;
    }
    // The names are gathered in full before any table is dumped, so the walks inside dumpTable do
    // not run within this one.
    std::vector<std::pair<std::string, std::uint32_t>> tables;
    forEachWithPrefix(*file, Bytes{kTableNameMark}, [&](const ZdbRecord& record) {
      if (const auto number = tableNumberOf(record)) {
        // The first key byte is the table name mark; the name is the rest of the key.
        tables.emplace_back(std::string(record.key().begin() + 1, record.key().end()), *number);
      }
      return true;
    });
    bool readable = true;
    // dumpTable stands left of && so that it runs for each table. The other way round, the first
    // unreadable table would keep the later ones out of the listing.
    for (const auto& [name, number] : tables) readable = dumpTable(*file, name, number, out) && readable;
    closeZdbFile(std::move(file));
    return readable ? kOk : kInvalidDataFile;
  } catch (const InternalError& failure) {
    out << path << ": " << internalErrorMessage(failure.check()) << "\n";
  } catch (const DiskReadFailure&) {
    out << path << ": a page cannot be read\n";
  }
  // Reached only from the two handlers above. Whatever was listed before the failure stays in the
  // output.
  return kInvalidDataFile;
}

}  // namespace zdb
