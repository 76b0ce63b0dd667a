/*
 * Runs the benchmark workloads on a SQLite database and records rows read or written, checksum,
 * time and file size in an Outcome. runSqlite picks a function, which opens a Database, prepares
 * its Statements, steps them and closes the connection before it stops the watch. Rows are found
 * by rowid, contact i being row i + 1, so the change workloads rely on a table filled in contact
 * order from contact 0. Statements sit in inner blocks because they must be finalized before the
 * connection closes.
 */
#include "bench/sqlite_workloads.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bench/system_calls.h"
#include "bench/row_checksum.h"
#include "bench/stopwatch.h"
#include "zdb/charset.h"

namespace bench {

namespace {

// The names record's fields in record order, then the memo.
constexpr std::array<const char*, 35> kRecordColumns = {
    "last_name", "first_name", "address", "apt", "city", "state", "zip", "telephone", "fax", "relationship",
    "on1", "on2", "on3", "on4", "on5", "on6", "on7", "dob", "dob2", "dob3", "dob1", "dob4", "dob5", "dob6",
    "dob7", "sd1", "sd", "sd2", "sd3", "sd4", "sd5", "sd6", "sd7", "image", "country"};
constexpr int kCommentsColumn = 35;  // 0-based, after the record's columns

// The order is that of kRecordColumns, with the comments last. The insert's parameters and the
// order in which readRow feeds the checksum both depend on it.
std::string columnList(bool withComments) {
  std::string list;
  for (const char* c : kRecordColumns) {
    if (!list.empty()) list += ", ";
    list += c;
  }
  if (withComments) list += ", comments";
  return list;
}

// Last names compared as the engine's keys compare them: SQLite's NOCASE
// folds only ASCII, the engine also accents (its key holds a name in the
// names file's OEM set, in capitals, where a letter without an OEM capital
// becomes its capital base letter: "Martínez" finds "MARTINEZ"). A table of
// the engine's own fold, looked up a byte at a time as NOCASE does, so that
// both stores find the same rows for a name at the same cost.
int compareAsKeys(void*, int leftSize, const void* left, int rightSize, const void* right) {
  // Built once, on the first comparison; later calls only index it.
  static const std::array<unsigned char, 256> fold = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
      using namespace zdb::charset;
      table[c] = toUpper(ansiToOem(static_cast<std::uint8_t>(c)), CharSet::kOem);
    }
    return table;
  }();
  const auto* l = static_cast<const unsigned char*>(left);
  const auto* r = static_cast<const unsigned char*>(right);
  const int n = std::min(leftSize, rightSize);
  for (int i = 0; i < n; ++i) {
    // Both bytes are promoted to int, so the difference keeps its sign instead of wrapping.
    const int difference = fold[l[i]] - fold[r[i]];
    if (difference != 0) return difference;
  }
  // Equal as far as the shorter name goes, so the shorter sorts first: "smith" against "smiths"
  // gives 5 - 6 = -1. Only names of equal length can compare as 0.
  return leftSize - rightSize;
}

// One connection, whose failures go into the run's outcome. On an early return the destructor
// closes it, and SQLite then rolls back a transaction still open. Statements must be declared
// after it, so that they are destroyed first.
class Database {
 public:
  Database(Outcome& outcome) : outcome_(outcome) {}
  ~Database() { close(); }

  bool open(Store store) {
    if (sqlite3_open(kSqliteFile, &db_) != SQLITE_OK) return failed("open");
    // A collation belongs to the connection, not to the file: without this step on each open,
    // statements naming AS_KEYS would fail to prepare, even though the index already exists.
    if (sqlite3_create_collation(db_, "AS_KEYS", SQLITE_UTF8, nullptr, compareAsKeys) != SQLITE_OK)
      return failed("collation");
    // FULL makes a commit wait for the disk in WAL mode too, where NORMAL would leave the log
    // unsynced at commit. The setting is per connection, so it is made on each open.
    return exec(store == Store::kSqliteWal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE") &&
           exec("PRAGMA synchronous=FULL");
  }

  bool createSchema() {
    // No column is an INTEGER PRIMARY KEY, so SQLite numbers the rows itself, from 1 in an empty
    // table. The other workloads find contact i as rowid i + 1.
    std::string sql = "CREATE TABLE contacts(";
    for (const char* c : kRecordColumns) sql += std::string(c) + " TEXT, ";
    sql += "comments TEXT)";
    // The index carries the same collation as the queries; with another one SQLite could not use
    // it for their ORDER BY or equality on last_name.
    return exec(sql.c_str()) && exec("CREATE INDEX contacts_last_name ON contacts(last_name COLLATE AS_KEYS)");
  }

  bool exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    fail(outcome_, std::string(sql) + ": " + (message ? message : "?"));
    // SQLite allocates the message, so it is released here, after its text has been copied into
    // the outcome; a null message is harmless to free.
    sqlite3_free(message);
    return false;
  }

  // Returns null after noting the error. Callers need no check of their own: stepping a null
  // statement gives neither SQLITE_ROW nor SQLITE_DONE, and finalizing one does nothing.
  sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) failed(sql.c_str());
    return statement;
  }

  // Returns false so that callers can note the error and leave in one statement. It must run
  // before another call on the connection replaces SQLite's message.
  bool failed(const char* what) {
    fail(outcome_, std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
    return false;
  }

  void close() {
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  Outcome& outcome_;
  sqlite3* db_ = nullptr;
};

// Finalizes its statement at the end of its block, on early returns as well. The conversion lets
// it be passed straight to the sqlite3 functions.
struct Statement {
  sqlite3_stmt* s;
  ~Statement() { sqlite3_finalize(s); }
  operator sqlite3_stmt*() const { return s; }
};

void bindText(sqlite3_stmt* s, int column, const std::string& text) {
  // SQLITE_STATIC means SQLite keeps the pointer and copies nothing: the string must stay alive
  // and unchanged until the statement has been stepped.
  sqlite3_bind_text(s, column, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Binds a contact as the record's columns (the reserved ones empty) and the memo.
void bindContact(sqlite3_stmt* s, const sample::Contact& c) {
  const std::string* fields[] = {&c.lastName, &c.firstName, &c.address,   &c.apt, &c.city,
                                 &c.state,    &c.zip,       &c.telephone, &c.fax, &c.relationship};
  // Parameters count from 1: the ten fields above take 1 to 10, the empty ones 11 to 34, the
  // country 35 and the comments 36, matching columnList(true).
  int column = 1;
  for (const std::string* f : fields) bindText(s, column++, *f);
  for (; column <= 34; ++column) sqlite3_bind_text(s, column, "", 0, SQLITE_STATIC);
  bindText(s, 35, c.country);
  bindText(s, 36, c.comments);
}

std::string insertSql() {
  std::string sql = "INSERT INTO contacts(" + columnList(true) + ") VALUES(?";
  // One placeholder is already in the text; the loop adds 35 more, 36 in all for the 35 record
  // columns and the comments.
  for (int i = 1; i < 36; ++i) sql += ", ?";
  return sql + ")";
}

// Reads every column of the current result row, as a program copying the
// row into its buffers would, into the run's checksum.
void readRow(sqlite3_stmt* s, Outcome& outcome) {
  RowChecksum row;
  const int columns = sqlite3_column_count(s);
  for (int i = 0; i < columns; ++i) {
    // The text is asked for before its size, so that the size counts the bytes of that same text
    // form.
    const unsigned char* text = sqlite3_column_text(s, i);
    row.field(text, static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
  }
  outcome.checksum += row.endRow();
}

std::uint64_t storeBytes() {
  std::uint64_t total = 0;
  // The log counts too, since in WAL mode it can hold pages not yet copied into the main file. A
  // file that does not exist adds nothing.
  for (const std::string& name : {std::string(kSqliteFile), std::string(kSqliteFile) + "-wal"}) {
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
  }
  return total;
}

bool addContacts(Database& db, sqlite3_stmt* insert, const sample::SampleContent& content, std::uint32_t from,
                 std::uint32_t count, Outcome& outcome) {
  for (std::uint32_t i = from; i < from + count; ++i) {
    const sample::Contact contact = content.contact(i);  // bound as it stands: alive until the step
    bindContact(insert, contact);
    if (sqlite3_step(insert) != SQLITE_DONE) return db.failed("insert");
    // The reset makes the statement ready for new bindings; binding to one that has been stepped
    // and not reset fails.
    sqlite3_reset(insert);
    ++outcome.rowsSeen;
  }
  return true;
}

void bulkLoad(Store store, const BenchSizes& sizes, Outcome& outcome) {
  const sample::SampleContent content(sizes.contacts, sizes.seed);
  Stopwatch watch(outcome);
  Database db(outcome);
  if (!db.open(store) || !db.createSchema()) return;
  {
    Statement insert{db.prepare(insertSql())};
    // One transaction around all the rows, so that the load commits once and not once a row.
    if (!db.exec("BEGIN") || !addContacts(db, insert, content, 0, sizes.contacts, outcome) || !db.exec("COMMIT"))
      return;
  }
  db.close();
  watch.stop();
  outcome.fileBytes = storeBytes();
}

// The close is timed as the engine's is: with WAL it checkpoints the log.
void durableAdds(Store store, const BenchSizes& sizes, Outcome& outcome) {
  const sample::SampleContent content(sizes.durableAdds, sizes.seed);
  Database db(outcome);
  if (!db.open(store) || !db.createSchema()) return;
  // Started after the schema exists, so that only the adds and the close are timed.
  Stopwatch watch(outcome);
  {
    Statement insert{db.prepare(insertSql())};
    if (!addContacts(db, insert, content, 0, sizes.durableAdds, outcome)) return;  // each in its own autocommit
  }
  db.close();
  watch.stop();
}

void keyScan(Store store, Outcome& outcome) {
  Stopwatch watch(outcome);
  Database db(outcome);
  if (!db.open(store)) return;
  {
    // The comments are left out, as the engine's scan skips its memos, so that the two checksums
    // cover the same fields.
    Statement scan{db.prepare("SELECT " + columnList(false) + " FROM contacts ORDER BY last_name COLLATE AS_KEYS")};
    int step;
    while ((step = sqlite3_step(scan)) == SQLITE_ROW) {
      readRow(scan, outcome);
      ++outcome.rowsSeen;
    }
    // The loop also ends on an error; only SQLITE_DONE means the scan reached its end.
    if (step != SQLITE_DONE) db.failed("scan");
    if (outcome.rowsSeen == 0) fail(outcome, "the scan read nothing");
  }
  db.close();
  watch.stop();
}

void lookups(Store store, const BenchSizes& sizes, Outcome& outcome) {
  const sample::SampleContent content(sizes.contacts, sizes.seed);
  Stopwatch watch(outcome);
  Database db(outcome);
  if (!db.open(store)) return;
  {
    Statement find{db.prepare("SELECT " + columnList(true) +
                              " FROM contacts WHERE last_name = ?1 COLLATE AS_KEYS LIMIT 1")};
    for (std::uint32_t step = 0; step < sizes.lookups; ++step) {
      // The engine's lookups call randomContact with the same 4 and step, so both stores search
      // for the same names in the same order.
      const std::string name = content.contactLastName(randomContact(sizes, 4, step));
      bindText(find, 1, name);
      // A name without a row is no failure; it only leaves rowsSeen lower.
      if (sqlite3_step(find) == SQLITE_ROW) {
        readRow(find, outcome);
        ++outcome.rowsSeen;
      }
      sqlite3_reset(find);
    }
  }
  db.close();
  watch.stop();
}

// The fields a change makes, written to the row of contact `index`.
bool writeChange(Database& db, sqlite3_stmt* change, std::uint32_t index, const sample::Contact& c) {
  // The strings are bound without a copy. The callers pass a temporary contact, which lives until
  // this call returns, and the step is done by then.
  bindText(change, 1, c.address);
  bindText(change, 2, c.telephone);
  bindText(change, 3, c.relationship);
  bindText(change, 4, c.comments);
  sqlite3_bind_int64(change, 5, index + 1);
  // An UPDATE that matches no row also ends in SQLITE_DONE, so this does not prove the row exists;
  // both callers have read it just before.
  const bool written = sqlite3_step(change) == SQLITE_DONE;
  sqlite3_reset(change);
  return written || db.failed("change");
}

void changes(Store store, const BenchSizes& sizes, Outcome& outcome) {
  const sample::SampleContent content(sizes.contacts, sizes.seed);
  Stopwatch watch(outcome);
  Database db(outcome);
  if (!db.open(store)) return;
  {
    // The row is read first, as the program reads it into its form before a change.
    Statement read{db.prepare("SELECT " + columnList(true) + " FROM contacts WHERE rowid = ?1")};
    Statement change{db.prepare(
        "UPDATE contacts SET address = ?1, telephone = ?2, relationship = ?3, comments = ?4 WHERE rowid = ?5")};
    if (!db.exec("BEGIN")) return;
    for (std::uint32_t step = 0; step < sizes.changes; ++step) {
      const std::uint32_t index = randomContact(sizes, 5, step);
      sqlite3_bind_int64(read, 1, index + 1);
      if (sqlite3_step(read) != SQLITE_ROW) {
        db.failed("read before change");
        return;
      }
      readRow(read, outcome);
      // Reset only after readRow, because it ends the current row and the column pointers with it.
      sqlite3_reset(read);
      if (!writeChange(db, change, index, content.changedContact(index, step))) return;
      ++outcome.rowsSeen;
    }
    if (!db.exec("COMMIT")) return;
  }
  db.close();
  watch.stop();
}

// A row's columns as text, to compare with the row read again.
std::vector<std::string> columnTexts(sqlite3_stmt* s) {
  std::vector<std::string> texts;
  const int columns = sqlite3_column_count(s);
  for (int i = 0; i < columns; ++i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    // Copied with its explicit length, because SQLite's pointer does not outlive the next step or
    // reset. A null column becomes an empty string.
    texts.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
  }
  return texts;
}

// Each change as the program makes it, in a transaction of its own: read
// the row again, compare it with what was read before, write it, commit.
void checkedChanges(Store store, const BenchSizes& sizes, Outcome& outcome) {
  const sample::SampleContent content(sizes.contacts, sizes.seed);
  // No contact may be picked twice: its first change would make the second comparison with the
  // stored entry fail.
  const std::vector<std::uint32_t> picked = distinctContacts(sizes, 7, sizes.checkedChanges);
  std::vector<std::vector<std::string>> entries;
  const std::string readSql = "SELECT " + columnList(true) + " FROM contacts WHERE rowid = ?1";
  {
    Database db(outcome);
    if (!db.open(store)) return;
    Statement read{db.prepare(readSql)};
    for (std::uint32_t index : picked) {
      sqlite3_bind_int64(read, 1, index + 1);
      if (sqlite3_step(read) != SQLITE_ROW) {
        db.failed("read before change");
        return;
      }
      // The entries keep the order of picked, so entries[step] belongs to picked[step] below.
      entries.push_back(columnTexts(read));
      sqlite3_reset(read);
    }
  }

  // The first reading, on a connection closed by now, stays out of the measured time.
  Stopwatch watch(outcome);
  Database db(outcome);
  if (!db.open(store)) return;
  {
    Statement read{db.prepare(readSql)};
    Statement change{db.prepare(
        "UPDATE contacts SET address = ?1, telephone = ?2, relationship = ?3, comments = ?4 WHERE rowid = ?5")};
    for (std::uint32_t step = 0; step < picked.size(); ++step) {
      const std::uint32_t index = picked[step];
      // The second read, the comparison and the write share one transaction, so no other
      // connection's commit can slip between the check and the change.
      if (!db.exec("BEGIN")) return;
      sqlite3_bind_int64(read, 1, index + 1);
      if (sqlite3_step(read) != SQLITE_ROW) {
        db.failed("read again");
        return;
      }
      readRow(read, outcome);
      const bool unchanged = columnTexts(read) == entries[step];
      sqlite3_reset(read);
      if (!unchanged) {
        fail(outcome, "a row changed before its checked change");
        // Leaving here without a COMMIT drops the open transaction when the connection closes;
        // earlier changes stay committed.
        return;
      }
      if (!writeChange(db, change, index, content.changedContact(index, step))) return;
      if (!db.exec("COMMIT")) return;
      ++outcome.rowsSeen;
    }
  }
  db.close();
  watch.stop();
}

}  // namespace

Outcome runSqlite(Workload workload, Store store, const BenchSizes& sizes) {
  Outcome outcome;
  switch (workload) {
    case Workload::kBulkLoad:
    // The stream variants run the same code as the plain ones; only the engine's side tells them
    // apart.
    case Workload::kBulkLoadStream: bulkLoad(store, sizes, outcome); break;
    case Workload::kDurableAdds: durableAdds(store, sizes, outcome); break;
    case Workload::kKeyScan:
    case Workload::kKeyScanStream: keyScan(store, outcome); break;
    case Workload::kLookups: lookups(store, sizes, outcome); break;
    case Workload::kChanges: changes(store, sizes, outcome); break;
    case Workload::kCheckedChanges: checkedChanges(store, sizes, outcome); break;
  }
  return outcome;
}

}  // namespace bench
