// The storage engine on the self-test's stress state (41 employees, 21,320 records), each operation beside
// a bare SQLite baseline that does the same I/O with plain prepared statements on the same rows' payload
// texts (already encoded), on the same kind of file (WAL, synchronous=FULL). Each Store benchmark is read
// against the Bare one after it in the same run; their quotient is the engine's overhead (the Store side
// also decodes every payload into JSON, which the bare side leaves as text).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/StateDatabase.h"
#include "cli/StorageSelfTest.h"
#include "platform/JsonCodec.h"
#include "platform/WorkFolder.h"
#include "storage/SQLiteStateStore.h"

namespace {

namespace fs = std::filesystem;
using quorvel::platform::Json;
using quorvel::storage::AttendanceSQLiteStore;

// Builds the stress state and its database rows once, then runs each storage operation twice:
// through AttendanceSQLiteStore (or StateDatabase for the paged load) and through plain SQLite
// calls, mostly wrapped by Bare. Each benchmark fills work.sqlite in a Scratch folder and repeats
// the operation in its timed loop. The plain side needs bareSchema before bareWriteAll can insert
// the rows of stressRows. It opens new connections in every iteration, so opening and closing them
// count towards its time, except where only the schema is made.
const Json& stressState() {
  static const Json state = quorvel::cli::storageStressState();
  return state;
}

// An aggregate that stressRows fills by position, so the order of these fields must match the
// braces there.
struct Row {
  std::string kind, key, employeeId, date, payload;
  std::int64_t position;
};

// The rows the store writes for the stress state, with their payload texts.
const std::vector<Row>& stressRows() {
  // Built on the first call and kept, so a call before the timed loop keeps the encoding out of
  // it. Positions restart at 0 for each kind: 0 to 40 for the employees, 0 to 21,319 for the
  // records.
  static const std::vector<Row> rows = [] {
    std::vector<Row> out;
    for (const char* kind : {"employees", "records"}) {
      std::int64_t i = 0;
      for (const auto& item : stressState()[kind]) {
        const bool records = std::string(kind) == "records";
        Row row{kind,
                "",
                records ? item["employeeId"].get<std::string>() : "",
                records ? item["date"].get<std::string>() : "",
                quorvel::platform::writeJson(item),
                i++};
        // Filled in last because it is made from the row's own fields: employee id, the separator
        // 0x1F and date for a record, the id alone for an employee. stageOf1000 has to build the
        // same key, or its rows would be added beside these instead of replacing them.
        row.key = records ? row.employeeId + '\x1f' + row.date : item["id"].get<std::string>();
        out.push_back(std::move(row));
      }
    }
    return out;
  }();
  return rows;
}

// Declared first in each benchmark, so it is destroyed last, after the connections to the files
// inside it.
struct Scratch : quorvel::platform::ScopedFolder {
  Scratch() : ScopedFolder(quorvel::platform::temporaryDirectory(), "quorvel-bench-") {}
};

// ----- bare SQLite

struct Bare {
  sqlite3* db = nullptr;
  explicit Bare(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      throw std::runtime_error("open");
    // WAL mode is stored in the database file, but the busy timeout (5,000 ms) and FULL belong to
    // the connection, so they are set on every open. With FULL, each commit that writes waits for
    // the log to be synced to disk.
    exec("PRAGMA busy_timeout=5000; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL");
  }
  // sqlite3_close refuses to close while a prepared statement is still open, so whoever calls
  // prepare must finalize the statement before the Bare goes. Closing the last connection also
  // checkpoints the WAL into the main file.
  ~Bare() { sqlite3_close(db); }
  void exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    return s;
  }
};

void bareSchema(Bare& bare) {
  // state_items keeps its implicit rowid, which the paged read uses to break ties. SQLite ends
  // each index entry with that rowid, so items_order_idx can serve ORDER BY position,rowid within
  // a kind without a sort. Both indexes also add to the cost of every insert.
  bare.exec(
      "CREATE TABLE IF NOT EXISTS state_sections (section TEXT PRIMARY KEY, payload TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS state_items (kind TEXT NOT NULL, row_key TEXT NOT NULL, position INTEGER NOT NULL,"
      " employee_id TEXT, work_date TEXT, payload TEXT NOT NULL, PRIMARY KEY(kind,row_key));"
      "CREATE INDEX IF NOT EXISTS items_order_idx ON state_items(kind,position);"
      "CREATE INDEX IF NOT EXISTS movement_lookup_idx ON state_items(kind,employee_id,work_date);");
}

void bareWriteAll(Bare& bare, const char* itemSql) {
  // One transaction around all 21,361 items (41 + 21,320) means one synced commit instead of one
  // for each row. IMMEDIATE takes the write lock here rather than at the first insert.
  bare.exec("BEGIN IMMEDIATE");
  sqlite3_stmt* section = bare.prepare(
      "INSERT INTO state_sections(section,payload) VALUES(?,?) ON CONFLICT(section) DO UPDATE SET "
      "payload=excluded.payload WHERE state_sections.payload<>excluded.payload");
  for (const auto& [key, payload] :
       {std::pair<const char*, const char*>{"settings", "{\"school\":\"synthetic\"}"}, {"__quorvel_revision", "1"}}) {
    sqlite3_bind_text(section, 1, key, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(section, 2, payload, -1, SQLITE_TRANSIENT);
    sqlite3_step(section);
    sqlite3_reset(section);
  }
  sqlite3_finalize(section);
  sqlite3_stmt* item = bare.prepare(itemSql);
  // itemSql must take these six parameters in this order. The reset after each step is needed
  // before the statement can be bound again, and SQLITE_TRANSIENT makes SQLite copy each text.
  for (const Row& row : stressRows()) {
    sqlite3_bind_text(item, 1, row.kind.data(), static_cast<int>(row.kind.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(item, 2, row.key.data(), static_cast<int>(row.key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(item, 3, row.position);
    sqlite3_bind_text(item, 4, row.employeeId.data(), static_cast<int>(row.employeeId.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(item, 5, row.date.data(), static_cast<int>(row.date.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(item, 6, row.payload.data(), static_cast<int>(row.payload.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(item) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(bare.db));
    sqlite3_reset(item);
  }
  sqlite3_finalize(item);
  bare.exec("COMMIT");
}

// "excluded" is the row that was to be inserted. A row already stored with the same position and
// payload fails the WHERE and is not written, which makes repeated saves cheap. Both compared
// columns are NOT NULL, so <> never yields NULL.
constexpr const char* kBareUpsert =
    "INSERT INTO state_items(kind,row_key,position,employee_id,work_date,payload) VALUES(?,?,?,?,?,?) "
    "ON CONFLICT(kind,row_key) DO UPDATE SET position=excluded.position,employee_id=excluded.employee_id,"
    "work_date=excluded.work_date,payload=excluded.payload WHERE state_items.position<>excluded.position OR "
    "state_items.payload<>excluded.payload";

// ----- full save into an empty database

void StoreFullSaveIntoEmpty(benchmark::State& state) {
  // The state is built on first use; asking for it here keeps that out of the first timed save.
  stressState();
  for (auto _ : state) {
    state.PauseTiming();
    Scratch scratch;
    const AttendanceSQLiteStore store(scratch.path() / "work.sqlite");
    state.ResumeTiming();
    store.save(stressState());
  }
}
void BareFullSaveIntoEmpty(benchmark::State& state) {
  stressRows();
  for (auto _ : state) {
    state.PauseTiming();
    Scratch scratch;
    {
      // The schema is made on a connection that closes inside the pause, so the timed part starts
      // with a fresh one. Its closing, at the end of the iteration, is timed.
      Bare schema(scratch.path() / "work.sqlite");
      bareSchema(schema);
    }
    state.ResumeTiming();
    Bare bare(scratch.path() / "work.sqlite");
    bareWriteAll(bare, kBareUpsert);
  }
}

// ----- the same state again: the change test writes nothing but the revision and the save time

void StoreFullSaveUnchanged(benchmark::State& state) {
  Scratch scratch;
  const AttendanceSQLiteStore store(scratch.path() / "work.sqlite");
  store.save(stressState());
  for (auto _ : state) store.save(stressState());
}
void BareFullSaveUnchanged(benchmark::State& state) {
  Scratch scratch;
  {
    Bare bare(scratch.path() / "work.sqlite");
    bareSchema(bare);
    bareWriteAll(bare, kBareUpsert);
  }
  // All the rows meet their stored twins here, compare equal and stay as they are.
  for (auto _ : state) {
    Bare bare(scratch.path() / "work.sqlite");
    bareWriteAll(bare, kBareUpsert);
  }
}

// ----- whole load

void StoreWholeLoad(benchmark::State& state) {
  Scratch scratch;
  const AttendanceSQLiteStore store(scratch.path() / "work.sqlite");
  store.save(stressState());
  for (auto _ : state) benchmark::DoNotOptimize(store.load());
}
void BareWholeLoad(benchmark::State& state) {
  Scratch scratch;
  {
    Bare bare(scratch.path() / "work.sqlite");
    bareSchema(bare);
    bareWriteAll(bare, kBareUpsert);
  }
  for (auto _ : state) {
    Bare bare(scratch.path() / "work.sqlite");
    std::vector<std::string> payloads;
    sqlite3_stmt* sections = bare.prepare("SELECT section,payload FROM state_sections");
    // The pointer from sqlite3_column_text is valid only until the next step, so each text is
    // copied into the vector.
    while (sqlite3_step(sections) == SQLITE_ROW)
      payloads.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(sections, 1)));
    sqlite3_finalize(sections);
    sqlite3_stmt* items = bare.prepare("SELECT kind,payload FROM state_items ORDER BY kind,position");
    while (sqlite3_step(items) == SQLITE_ROW)
      payloads.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(items, 1)));
    sqlite3_finalize(items);
    benchmark::DoNotOptimize(payloads);
  }
}

// ----- a paged load as the application reads it: one reader (StateDatabase::preparedReader, one
// connection from the header to the end), the header, then every page of 100 per kind after the last item
// read (position, row id), each followed by the revision check the load makes; the bare side the same
// statements on one connection of its own

// The application folder of the benchmark: the database and its backups in the scratch folder.
class BenchFolders final : public quorvel::bridge::StateFolders {
 public:
  explicit BenchFolders(fs::path root) : root_(std::move(root)) {}
  fs::path appDirectory() const override { return root_; }
  // The dataset name is ignored: every dataset leads to the one scratch database.
  fs::path sqliteURL(const std::string&) const override { return root_ / "work.sqlite"; }
  fs::path database(const std::string&) const override { return root_ / "attendance.json"; }
  fs::path backups(const std::string&) const override { return root_ / "Backups"; }
  void initializeDirectories() const override { fs::create_directories(root_ / "Backups"); }

 private:
  fs::path root_;
};

void StorePagedReadAll(benchmark::State& state) {
  Scratch scratch;
  const BenchFolders folders(scratch.path());
  const quorvel::bridge::StateDatabase database(folders);
  database.preparedStorage(quorvel::bridge::StateDatabase::activeDataset).save(stressState());
  std::int64_t pages = 0;
  for (auto _ : state) {
    const auto reader = database.preparedReader(quorvel::bridge::StateDatabase::activeDataset);
    benchmark::DoNotOptimize(reader->pagedHeader());
    for (const char* kind : {"employees", "records", "sourceArchives"}) {
      // A new cursor starts each kind at its beginning, and readPageAfter has to move it on or the
      // loop would read the same page again. A page of fewer than 100 ends the kind; a count that
      // is an exact multiple of 100 costs one more, empty page.
      quorvel::storage::PagedReader::Cursor cursor;
      for (;;) {
        const Json page = reader->readPageAfter(kind, cursor, 100);
        benchmark::DoNotOptimize(reader->revision());
        ++pages;
        if (page.size() < 100) break;
      }
    }
  }
  // pages sums over all iterations; kAvgIterations divides it by their number, giving the pages of
  // one load.
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
}
void BarePagedReadAll(benchmark::State& state) {
  Scratch scratch;
  {
    Bare bare(scratch.path() / "work.sqlite");
    bareSchema(bare);
    bareWriteAll(bare, kBareUpsert);
  }
  std::int64_t pages = 0;
  // Resets the statement but does not finalize it, so the revision query can be prepared once and
  // run again after every page.
  const auto readText = [](sqlite3_stmt* statement, std::vector<std::string>& into) {
    while (sqlite3_step(statement) == SQLITE_ROW)
      into.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_reset(statement);
  };
  for (auto _ : state) {
    Bare bare(scratch.path() / "work.sqlite");
    std::vector<std::string> header;
    sqlite3_stmt* sections = bare.prepare("SELECT payload FROM state_sections WHERE section<>'__quorvel_revision'");
    readText(sections, header);
    sqlite3_finalize(sections);
    sqlite3_stmt* count = bare.prepare("SELECT count(*) FROM state_items WHERE kind=?");
    sqlite3_stmt* revision = bare.prepare("SELECT payload FROM state_sections WHERE section='__quorvel_revision'");
    for (const char* kind : {"employees", "records", "sourceArchives"}) {
      sqlite3_bind_text(count, 1, kind, -1, SQLITE_STATIC);
      sqlite3_step(count);
      benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
      sqlite3_reset(count);
    }
    readText(revision, header);
    benchmark::DoNotOptimize(header);
    // Two statements, because the first page has no last row to start from. The second compares
    // (position,rowid) as a pair and so resumes right after the last row read, without stepping
    // over earlier ones as an offset would. After a first page ending at position 99 it starts at
    // 100; the last page of records holds positions 21,300 to 21,319, 20 rows, and ends the loop.
    sqlite3_stmt* first =
        bare.prepare("SELECT payload,position,rowid FROM state_items WHERE kind=?1 ORDER BY position,rowid LIMIT 100");
    sqlite3_stmt* after = bare.prepare(
        "SELECT payload,position,rowid FROM state_items WHERE kind=?1 AND (position,rowid)>(?2,?3) "
        "ORDER BY position,rowid LIMIT 100");
    for (const char* kind : {"employees", "records", "sourceArchives"}) {
      bool started = false;
      std::int64_t position = 0, rowId = 0;
      for (;;) {
        sqlite3_stmt* page = started ? after : first;
        sqlite3_bind_text(page, 1, kind, -1, SQLITE_STATIC);
        if (started) {
          sqlite3_bind_int64(page, 2, position);
          sqlite3_bind_int64(page, 3, rowId);
        }
        std::vector<std::string> rows;
        while (sqlite3_step(page) == SQLITE_ROW) {
          rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(page, 0)));
          position = sqlite3_column_int64(page, 1);
          rowId = sqlite3_column_int64(page, 2);
          started = true;
        }
        sqlite3_reset(page);
        std::vector<std::string> stamp;
        readText(revision, stamp);
        benchmark::DoNotOptimize(stamp);
        ++pages;
        if (rows.size() < 100) break;
      }
    }
    // All four must be finalized before bare closes its connection at the end of the iteration.
    for (sqlite3_stmt* statement : {count, revision, first, after}) sqlite3_finalize(statement);
  }
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
}

// ----- a staged apply of 1,000 changed records

fs::path stageOf1000(const fs::path& folder) {
  const fs::path stagePath = folder / "stage.sqlite";
  const AttendanceSQLiteStore stage(stagePath);
  const Json& records = stressState()["records"];
  for (int chunk = 0; chunk < 2; ++chunk) {
    Json items = Json::array();
    for (int i = chunk * 500; i < (chunk + 1) * 500; ++i) {
      // Every 21st record is taken, which spreads the changes over the whole list. The highest
      // index is 999 * 21 = 20,979, still below 21,320; a larger step or more chunks must keep
      // within that.
      const std::size_t position = static_cast<std::size_t>(i) * 21;
      Json value = records[position];
      value["status"] = "late";
      items.push_back({{"kind", "records"},
                       {"key", value["employeeId"].get<std::string>() + '\x1f' + value["date"].get<std::string>()},
                       {"position", position},
                       {"value", value}});
    }
    stage.stagePatchChunk({{"items", items}});
  }
  return stagePath;
}

void StoreStagedApply1000(benchmark::State& state) {
  Scratch scratch;
  const AttendanceSQLiteStore store(scratch.path() / "work.sqlite");
  store.save(stressState());
  const fs::path stage = stageOf1000(scratch.path());
  for (auto _ : state) {
    state.PauseTiming();
    // The apply is given the store's current revision, so it is read again before each one, off
    // the clock. The same stage file serves every iteration.
    const std::int64_t revision = store.revision();
    state.ResumeTiming();
    store.applyStagedPatch(stage, revision, true);
  }
}
void BareStagedApply1000(benchmark::State& state) {
  Scratch scratch;
  {
    Bare bare(scratch.path() / "work.sqlite");
    bareSchema(bare);
    bareWriteAll(bare, kBareUpsert);
  }
  const fs::path stage = stageOf1000(scratch.path());
  const std::string attach = "ATTACH DATABASE '" + stage.string() + "' AS staged";
  for (auto _ : state) {
    Bare bare(scratch.path() / "work.sqlite");
    // SQLite does not allow ATTACH or DETACH inside a transaction of this kind, so they stand
    // before BEGIN and after COMMIT.
    bare.exec(attach.c_str());
    bare.exec("BEGIN IMMEDIATE");
    // OR REPLACE deletes the row with the same kind and key and inserts the staged one, with no
    // test for equality, so all 1,000 rows are written in every iteration.
    bare.exec(
        "INSERT OR REPLACE INTO state_items(kind,row_key,position,employee_id,work_date,payload) "
        "SELECT kind,row_key,position,employee_id,work_date,payload FROM staged.delta_items;"
        "INSERT OR REPLACE INTO state_sections(section,payload) VALUES('__quorvel_revision','2')");
    bare.exec("COMMIT");
    bare.exec("DETACH DATABASE staged");
  }
}

// ----- backup copy

void StoreBackupCopy(benchmark::State& state) {
  Scratch scratch;
  const AttendanceSQLiteStore store(scratch.path() / "work.sqlite");
  store.save(stressState());
  for (auto _ : state) store.backup(scratch.path() / "Backups" / "copy.sqlite");
}
void BareBackupCopy(benchmark::State& state) {
  Scratch scratch;
  {
    Bare bare(scratch.path() / "work.sqlite");
    bareSchema(bare);
    bareWriteAll(bare, kBareUpsert);
  }
  fs::create_directories(scratch.path() / "Backups");
  for (auto _ : state) {
    // The copy is made under a temporary name in the same folder and then renamed over
    // copy.sqlite, so that name never shows a half-written file.
    const fs::path temporary = scratch.path() / "Backups" / ".copy.sqlite";
    {
      sqlite3* source = nullptr;
      sqlite3* copy = nullptr;
      sqlite3_open_v2((scratch.path() / "work.sqlite").c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
      sqlite3_open_v2(temporary.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
      // Copies 256 pages at a time; SQLITE_DONE, or an error, ends the loop. The backup must be
      // finished before either connection closes.
      while (sqlite3_backup_step(backup, 256) == SQLITE_OK) {
      }
      sqlite3_backup_finish(backup);
      // The copy takes over WAL mode from the source. The checkpoint moves anything in its log
      // into the main file, as the rename carries that file alone.
      sqlite3_exec(copy, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
      sqlite3_close(copy);
      sqlite3_close(source);
    }
    std::rename(temporary.c_str(), (scratch.path() / "Backups" / "copy.sqlite").c_str());
  }
}

// Real time is used because waiting for the disk hardly shows in CPU time. Benchmarks run in the
// order they are registered, so each Bare must stay right after its Store for the two to run under
// similar conditions.
BENCHMARK(StoreFullSaveIntoEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareFullSaveIntoEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreFullSaveUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareFullSaveUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreWholeLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareWholeLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StorePagedReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BarePagedReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreStagedApply1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareStagedApply1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreBackupCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareBackupCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
