// The workloads on SQLite, set up as a careful user would: the names record's
// fields as columns and the comments memo as a text column, an index on the
// last name without regard to case, synchronous=FULL, and either the default
// rollback journal or the write-ahead log. Runs in the current directory.
#pragma once

#include "bench/bench_workload.h"

namespace bench {

Outcome runSqlite(Workload workload, Store store, const BenchSizes& sizes);

// The database file a load leaves in the current directory.
inline constexpr const char* kSqliteFile = "contacts.db";

}  // namespace bench
