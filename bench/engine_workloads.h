// The workloads on the storage engine, through the statements the program
// itself uses, on the names file ("zorb.dat") in the current directory.
#pragma once

#include "bench/bench_workload.h"

namespace bench {

Outcome runEngine(Workload workload, const BenchSizes& sizes);

}  // namespace bench
