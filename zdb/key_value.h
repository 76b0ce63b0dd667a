// Key values: the bytes a row's key components become in a key entry, built so
// that comparing the bytes orders the rows as the components' values order
// (numbers by value, text by collation, descending components reversed).
//
// Rows are given as the application holds them, in the Windows (ANSI) set;
// the text of a key in an OEM table is converted to OEM before collation.
#pragma once

#include <cstdint>

#include "zdb/record.h"
#include "zdb/table_schema.h"

namespace zdb {

// The bytes of one component of a row.
Bytes componentValue(const KeyComponent& component, charset::CharSet charSet, bool caseInsensitive, ByteView row);

// The concatenated component bytes of a row for a key.
Bytes keyValue(const KeyDescriptor& key, ByteView row);

// For optional keys: every component is blank (fixed text and groups all
// spaces, terminated and counted text with a first byte of 0, anything else
// all zero bytes).
bool isBlank(const KeyDescriptor& key, ByteView row);

// Whether two rows hold the same bytes in every component of the key, so that
// their entries (for one record number) are the same.
bool sameComponents(const KeyDescriptor& key, ByteView a, ByteView b);

// The key entry of a row: table number, key number, key value and record
// number (as part of the key when the key allows duplicates, as data otherwise).
ZdbRecord makeEntry(const KeyDescriptor& key, std::uint32_t table, ByteView row, std::uint32_t recordNumber);
// The same into `entry`, keeping its buffer (every add and change makes entries).
void fillEntry(ZdbRecord& entry, const KeyDescriptor& key, std::uint32_t table, ByteView row, std::uint32_t recordNumber);

}  // namespace zdb
