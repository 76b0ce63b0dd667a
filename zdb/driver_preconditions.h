// The precondition table of the entry point: for every operation code 0..145
// the after-call actions, the state bits it needs and must not find, and the
// bits it sets and clears on success and clears on failure.
#pragma once

#include <cstdint>

namespace zdb {

class ZdbTable;

inline constexpr int kOperationCodes = 146;

enum AfterCall : std::uint16_t {
  kClearErrorFirst = 1,   // clear the error state before the result is posted
  kDiscardTable = 2,      // discard the table object after the call
  kSequenceOperation = 4, // remember as the table's last sequence operation
};

struct Preconditions {
  std::uint16_t actions = 0;
  std::uint16_t required = 0;
  std::uint16_t forbidden = 0;
  std::uint16_t sets = 0;
  std::uint16_t clears = 0;
  std::uint16_t clearsOnFailure = 0;
  bool supported = false;
};

const Preconditions& preconditionsOf(int code);
// 0, or the error of the first unmet precondition.
int checkPreconditions(const Preconditions& entry, std::uint16_t state);

}  // namespace zdb
