// Records shaped like the engine's own (key prefixes shared by neighbours,
// blank-padded text fields, a few long or key-only records) for codec tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "zdb/internal_error.h"
#include "zdb/page_codec.h"
#include "zdb/record.h"

namespace zdb::testing {

// The check number of the internal error `f` raises, 0 if it raises none.
inline int internalErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const InternalError& e) {
    return e.check();
  }
  return 0;
}

inline ZdbRecord makeRecord(const std::string& key, const std::string& data) {
  ZdbRecord r;
  r.bytes.assign(key.begin(), key.end());
  r.bytes.insert(r.bytes.end(), data.begin(), data.end());
  r.keyLength = static_cast<std::uint16_t>(key.size());
  return r;
}

inline PageRecords pageRecordsOf(const std::vector<ZdbRecord>& records) {
  PageRecords out;
  for (const ZdbRecord& r : records) out.append(r.bytes, r.keyLength);
  return out;
}

inline std::vector<ZdbRecord> recordsOf(const PageRecords& records) {
  std::vector<ZdbRecord> out;
  for (std::size_t i = 0; i < records.size(); ++i) out.push_back(records[i].toRecord());
  return out;
}

inline Bytes packedOf(const std::vector<ZdbRecord>& records) {
  const PageRecords page = pageRecordsOf(records);
  Bytes out(packedBound(page));
  out.resize(packRecords(page, out.data()));
  return out;
}

// The whole run-length code of `input`, with no limit on its length; false
// when the input has no run to code.
inline bool codeOf(ByteView input, Bytes& code) {
  code.resize(codeBound(input.size()));
  const std::optional<std::size_t> length = compressRun(input, code.data(), code.size());
  if (length) code.resize(*length);
  return length.has_value();
}

inline Bytes encodeAll(const std::vector<ZdbRecord>& records, std::uint8_t level) {
  const PageRecords page = pageRecordsOf(records);
  return encodePage(page, level, static_cast<std::uint16_t>(sizeEstimateOf(page, level)));
}

// Yields records in ascending key order: table number, kind, a blank-padded
// name and a sequence number, then data of blank-padded fields, random bytes,
// now and then a long memo-like body; index records carry only their key.
// Every third stretch of records is dense (fields filled to their width, no
// blank memos), so that some pages do not compress.
class RecordGenerator {
 public:
  explicit RecordGenerator(std::uint32_t seed, bool keysOnly) : rng_(seed), keysOnly_(keysOnly) {}

  ZdbRecord next() {
    ++sequence_;
    dense_ = sequence_ / 250 % 3 == 2;
    if (chance(20)) ++table_;
    std::string key;
    key += static_cast<char>(table_ >> 8);
    key += static_cast<char>(table_);
    key += static_cast<char>(1 + sequence_ / 40 % 3);
    key += paddedText(4 + below(20), 24);
    for (int shift = 24; shift >= 0; shift -= 8) key += static_cast<char>(sequence_ >> shift);
    if (keysOnly_) return makeRecord(key, "");

    std::string data;
    const int fields = below(6);
    for (int i = 0; i < fields; ++i) data += paddedText(below(30), 10 + below(60));
    for (int i = below(12); i > 0; --i) data += static_cast<char>(below(256));
    if (chance(40)) data += std::string(500 + below(2500), chance(2) && !dense_ ? ' ' : static_cast<char>(below(256)));
    return makeRecord(key, data);
  }

 private:
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int oneIn) { return below(oneIn) == 0; }
  std::string paddedText(int length, int width) {
    if (dense_) length = width;
    std::string s;
    for (int i = 0; i < length && i < width; ++i) s += static_cast<char>('A' + below(26));
    s.resize(width, ' ');
    return s;
  }

  std::mt19937 rng_;
  bool keysOnly_;
  bool dense_ = false;
  std::uint32_t sequence_ = 0;
  std::uint16_t table_ = 1;
};

}  // namespace zdb::testing
