// Test support: operations bracketed the way the driver brackets them (the
// header lock, becoming a writer, the release), and the whole content of a
// file as a map from key to record bytes.
#pragma once

#include <map>
#include <string>

#include "tests/zdb/zdb_test_support.h"
#include "zdb/header_access.h"

namespace zdb::testing {

using Model = std::map<std::string, Bytes>;

template <class Body>
int asReader(ZdbFile& file, Body body) {
  if (int error = acquireHeader(file); error != 0) return error;
  body();
  return releaseHeader(file);
}

template <class Body>
int asWriter(ZdbFile& file, Body body) {
  if (int error = becomeWriter(file); error != 0) return error;
  if (int error = acquireHeader(file); error != 0) return error;
  body();
  return releaseHeader(file);
}

inline Model contentsOf(ZdbFile& file) {
  Model m;
  Bytes key;
  while (auto r = nextRecord(file, key)) {
    key.assign(r->key().begin(), r->key().end());
    m[textOf(r->key())] = r->bytes;
  }
  return m;
}

// Reads the whole file under a reader lock.
inline Model readContents(ZdbFile& file) {
  Model m;
  EXPECT_EQ(asReader(file, [&] { m = contentsOf(file); }), 0);
  return m;
}

}  // namespace zdb::testing
