/*
 * Decides from a table's state bits whether an operation may start, and tells the dispatcher how
 * those bits change afterwards. The rows are spread at compile time into an array indexed by
 * operation code. The dispatcher fetches an entry, checks it against the state, runs the operation
 * if the check gives kOk, and then applies the entry's bits for success or failure. Nothing here
 * changes a table's state.
 */
#include "zdb/driver_preconditions.h"

#include <array>

#include "zdb/error_codes.h"
#include "zdb/zdb_table.h"

namespace zdb {
namespace {

constexpr std::uint16_t O = kOpen, C = kCurrent, T = kInTransaction, S = kStreamMode, L = kLocked, Q = kSequence,
                        W = kWriteAccess, X = kExclusive;

struct Row {
  int code;
  Preconditions entry;
};

// The actions come last as a parameter because few rows have them, but first in the aggregate, so
// the initializer reorders them. A row built here is marked supported, even one with no
// requirements such as Send.
constexpr Preconditions op(std::uint16_t required, std::uint16_t forbidden = 0, std::uint16_t sets = 0,
                           std::uint16_t clears = 0, std::uint16_t clearsOnFailure = 0, std::uint16_t actions = 0) {
  return Preconditions{actions, required, forbidden, sets, clears, clearsOnFailure, true};
}

// A read clears the current record first, whether or not it then finds one.
constexpr std::uint16_t kRead = C;

// On success dispatch computes (state | sets) & ~clears, on failure state & ~clearsOnFailure. Next
// on a table with O and Q thus ends with O, Q and C when it succeeds, and loses C when it fails.
// Pack clears Q, so a Next straight after it is refused until a sequence is set again. A new row
// also needs its case in the driver's operationOf, which otherwise yields a null function to call.
constexpr Row kRows[] = {
    {1, op(O | W, 0, C)},                          // Add
    {2, op(O | Q)},                                 // AtStart
    {3, op(W | X, T)},                              // BuildAll
    {4, op(O | W)},                                 // Append
    {5, op(O, T)},                                  // BuildDynamic
    {6, op(W | X, T)},                              // BuildKey
    {7, op(O, T, 0, 0xFFFF, 0, kDiscardTable)},     // Close
    {8, op(O | T, 0, 0, T)},                        // Commit
    {9, op(0, O)},                                  // CopyTo
    {10, op(0, O)},                                 // Create
    {11, op(O | W | C, 0, 0, C)},                   // Delete
    {12, op(O | W)},                                // HasDuplicate
    {13, op(O | W | X, T)},                         // Empty
    {14, op(O | Q)},                                // AtEnd
    {15, op(O, 0, C, 0, kRead)},                    // GetByKey
    {16, op(O, 0, C, 0, kRead)},                    // GetByRecord
    {17, op(O, 0, C, 0, kRead)},                    // GetByKeyRecord
    {18, op(O)},                                    // Hold
    {19, op(O)},                                    // HoldFor
    {20, op(O, L, L | X)},                          // Lock
    {21, op(O, L, L | X)},                          // LockFor
    {22, op(O, T, T)},                              // Logout
    {23, op(0, 0, 0, 0, 0, kClearErrorFirst)},      // Name
    {24, op(O | Q, 0, C, 0, kRead, kSequenceOperation)},  // Next
    {25, op(0, O, O, 0, 0xFFFF)},                   // Open
    {26, op(O | W | X, T, 0, C | Q)},               // Pack
    {27, op(O | C)},                                // Position
    {28, op(O | C)},                                // KeyPosition
    {29, op(O | S, 0, 0, S)},                       // Flush
    {30, op(O | W | C)},                            // Put
    {31, op(O | Q, 0, C, 0, kRead, kSequenceOperation)},  // Previous
    {32, op(O)},                                    // Records
    {33, op(O)},                                    // KeyRecords
    {36, op(O)},                                    // Release
    {37, op(0, O)},                                 // Remove
    {38, op(0, O)},                                 // RenameTo
    {40, op(O | T, 0, 0, T)},                       // Rollback
    {41, op(O, 0, Q, C, 0, kSequenceOperation)},    // SetFile
    {42, op(O, 0, Q, C, 0, kSequenceOperation)},    // SetFileByKey
    {43, op(O, 0, Q, C, 0, kSequenceOperation)},    // SetFileAt
    {44, op(O, 0, Q, C, 0, kSequenceOperation)},    // SetKey
    {45, op(O, 0, Q, C, 0, kSequenceOperation)},    // SetKeyAt
    {46, op(O, 0, Q, C, 0, kSequenceOperation)},    // SetKeyAtRecord
    {47, op(O, 0, Q, C, 0, kSequenceOperation)},    // SetKeyAtValueRecord
    {48, op(0, O, O, 0, 0xFFFF)},                   // Share
    {49, op(O | Q, 0, 0, C, 0, kSequenceOperation)},// Skip
    {50, op(O | L, T, 0, L)},                       // Unlock
    {52, op(O)},                                    // Bytes
    {54, op(O | W)},                                // PutAt
    {56, op(O, S, S)},                              // Stream
    {57, op(O)},                                    // KeyHasDuplicate
    {58, op(O)},                                    // Watch
    {60, op(0)},                                    // Send
    {61, op(O | C)},                                // PositionString
    {62, op(O | C)},                                // KeyPositionString
    {63, op(O, 0, Q, C, 0, kSequenceOperation)},    // ResetFile
    {64, op(O, 0, Q, C, 0, kSequenceOperation)},    // ResetKey
    {65, op(O)},                                    // SkipMemos
    {66, op(O, 0, C, 0, kRead)},                    // Reget
    {67, op(O, 0, C, 0, kRead)},                    // RegetByKey
    {73, op(0)},                                    // the number of a key
    {74, op(0)},                                    // nothing
};

constexpr std::array<Preconditions, kOperationCodes> makeTable() {
  std::array<Preconditions, kOperationCodes> table{};
  // Codes without a row, such as 34, keep the value-initialized entry. Since this runs in a
  // constant expression, a row code outside the array stops the build instead of writing past its
  // end.
  for (const Row& row : kRows) table[row.code] = row.entry;
  return table;
}

constexpr std::array<Preconditions, kOperationCodes> kTable = makeTable();

}  // namespace

const Preconditions& preconditionsOf(int code) {
  // Static because the caller gets a reference and goes on using the entry after the operation has
  // run.
  static const Preconditions unsupported{};
  if (code < 0 || code >= kOperationCodes) return unsupported;
  return kTable[code];
}

int checkPreconditions(const Preconditions& entry, std::uint16_t state) {
  if (!entry.supported) return kUnsupportedFileDriverFunction;
  // The bits the operation needs and the table lacks: required O | W | C with only O set leaves W
  // | C.
  const std::uint16_t missing = entry.required & ~state;
  if (missing & kOpen) return kFileNotOpen;
  // BuildAll and BuildKey require W and X but not O, so on a closed table those missing bits are
  // passed over and the check goes on. On an open table the order picks the error: Put with
  // neither a current record nor write access gives kRecordNotAvailable.
  if (missing != 0 && (state & kOpen)) {
    if (missing & (kCurrent | kSequence)) return kRecordNotAvailable;
    if (missing & kExclusive) return kExclusiveAccessRequired;
    if (missing & kWriteAccess) return kAccessDenied;
  }
  // Only an open file or an active transaction is refused here. A forbidden L or S matches no test
  // and gives kOk, as does a missing L, T or S above on an open table.
  const std::uint16_t present = entry.forbidden & state;
  if (present & kOpen) return kFileAlreadyOpen;
  if (present & kInTransaction) return kLogoutAlreadyActive;
  return kOk;
}

}  // namespace zdb
