// The operations behind the entry point, one function per operation code
// family. Each runs on a table whose preconditions hold and whose header is
// current, and returns its error code (0 for success).
#pragma once

#include "zdb/driver.h"
#include "zdb/zdb_table.h"

namespace zdb {

struct ZdbFile;

using Operation = int (*)(ZdbTable&, const DriverArgs&, DriverResult&);

// Opening and closing (table_open.cpp).
int openTable(ZdbTable& table, unsigned mode);
int operationOpen(ZdbTable&, const DriverArgs&, DriverResult&);
int operationCreate(ZdbTable&, const DriverArgs&, DriverResult&);
int closeTable(ZdbTable& table);
// Cuts the DOS file to its committed end (Close, Pack), as a writer.
int cutToCommittedEnd(ZdbFile& file);
// The mode denies others writing (deny all or deny write).
bool exclusiveOpen(unsigned mode);
int operationClose(ZdbTable&, const DriverArgs&, DriverResult&);
int operationName(ZdbTable&, const DriverArgs&, DriverResult&);
// Whole files (file_operations.cpp).
int operationCopyTo(ZdbTable&, const DriverArgs&, DriverResult&);
int operationRenameTo(ZdbTable&, const DriverArgs&, DriverResult&);
int operationRemove(ZdbTable&, const DriverArgs&, DriverResult&);
int operationSend(ZdbTable&, const DriverArgs&, DriverResult&);

// Rows (row_operations.cpp).
int operationAdd(ZdbTable&, const DriverArgs&, DriverResult&);
int operationAppend(ZdbTable&, const DriverArgs&, DriverResult&);
int operationPut(ZdbTable&, const DriverArgs&, DriverResult&);
int operationPutAt(ZdbTable&, const DriverArgs&, DriverResult&);
int operationDelete(ZdbTable&, const DriverArgs&, DriverResult&);
int operationGetByKey(ZdbTable&, const DriverArgs&, DriverResult&);
int operationGetByRecord(ZdbTable&, const DriverArgs&, DriverResult&);
int operationReget(ZdbTable&, const DriverArgs&, DriverResult&);
int operationRegetByKey(ZdbTable&, const DriverArgs&, DriverResult&);
int operationHold(ZdbTable&, const DriverArgs&, DriverResult&);
int operationHoldFor(ZdbTable&, const DriverArgs&, DriverResult&);
int operationWatch(ZdbTable&, const DriverArgs&, DriverResult&);
int operationSkipMemos(ZdbTable&, const DriverArgs&, DriverResult&);
int operationRelease(ZdbTable&, const DriverArgs&, DriverResult&);
// Reads a row by record number as every read ends (Get steps 1 to 6).
int readRowInto(ZdbTable& table, std::uint32_t recordNumber);
// Loads the row with that record number into table.storedRow for
// takeFoundRow; false when there is no such row.
bool loadRow(ZdbTable& table, std::uint32_t recordNumber);
// Get steps 3 to 6 for the row the caller has put into table.storedRow.
int takeFoundRow(ZdbTable& table, std::uint32_t recordNumber);
void releaseHeld(ZdbTable& table);

// Sequences (sequence_operations.cpp).
int operationSetSequence(int code, ZdbTable&, const DriverArgs&);
int operationNext(ZdbTable&, const DriverArgs&, DriverResult&);
int operationPrevious(ZdbTable&, const DriverArgs&, DriverResult&);
int operationAtStart(ZdbTable&, const DriverArgs&, DriverResult&);
int operationAtEnd(ZdbTable&, const DriverArgs&, DriverResult&);
int operationSkip(ZdbTable&, const DriverArgs&, DriverResult&);

// Counts, positions, keys, locks, transactions (table_operations.cpp).
int operationRecords(ZdbTable&, const DriverArgs&, DriverResult&);
int operationKeyRecords(ZdbTable&, const DriverArgs&, DriverResult&);
int operationBytes(ZdbTable&, const DriverArgs&, DriverResult&);
int operationPosition(ZdbTable&, const DriverArgs&, DriverResult&);
int operationPositionString(ZdbTable&, const DriverArgs&, DriverResult&);
int operationKeyPositionString(ZdbTable&, const DriverArgs&, DriverResult&);
int operationHasDuplicate(ZdbTable&, const DriverArgs&, DriverResult&);
int operationKeyHasDuplicate(ZdbTable&, const DriverArgs&, DriverResult&);
int operationBuildAll(ZdbTable&, const DriverArgs&, DriverResult&);
int operationBuildKey(ZdbTable&, const DriverArgs&, DriverResult&);
int operationBuildDynamic(ZdbTable&, const DriverArgs&, DriverResult&);
int operationEmpty(ZdbTable&, const DriverArgs&, DriverResult&);
int operationPack(ZdbTable&, const DriverArgs&, DriverResult&);
int operationLock(ZdbTable&, const DriverArgs&, DriverResult&);
int operationLockFor(ZdbTable&, const DriverArgs&, DriverResult&);
int operationUnlock(ZdbTable&, const DriverArgs&, DriverResult&);
int operationLogout(ZdbTable&, const DriverArgs&, DriverResult&);
int operationCommit(ZdbTable&, const DriverArgs&, DriverResult&);
int operationRollback(ZdbTable&, const DriverArgs&, DriverResult&);
int operationStream(ZdbTable&, const DriverArgs&, DriverResult&);
int operationFlush(ZdbTable&, const DriverArgs&, DriverResult&);
int operationKeyNumber(ZdbTable&, const DriverArgs&, DriverResult&);

// The key argument's index; -1 when it is not a key of this table.
int keyArgument(const ZdbTable& table, const DriverArgs& args);

}  // namespace zdb
