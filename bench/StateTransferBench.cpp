// The page's storage roads through the message dispatcher (a counting page, no display), each beside the
// bare storage operation it wraps, on the storage self-test's stress state: 41 employees, 21,320 records.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

#include "app/AttendanceAppDelegate.h"
#include "platform/WorkFolder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quorvel::app::AttendanceAppDelegate;
using quorvel::storage::AttendanceSQLiteStore;

// Posts the page's storage messages (paged load, whole save, staged patch) straight to the router
// and times them, then does the storage part of each on an AttendanceSQLiteStore opened on the
// same database file. One shared Fixture holds the application object, the synthetic state and a
// page that keeps the last script it was sent. The benchmarks work on that one database in turn,
// so what a save or patch leaves behind is what the next one finds. A reply has to be read before
// the next message is posted, since the page keeps only the newest.
json stressState() {
  json state{{"settings", {{"school", "synthetic"}}},
             {"employees", json::array()},
             {"records", json::array()},
             {"sourceArchives", json::array()}};
  for (int n = 1; n <= 41; ++n)
    state["employees"].push_back({{"id", "synthetic-" + std::to_string(n)}, {"name", "اختبار آلي"}});
  // 520 days times 41 employees make the 21,320 records, by day and then by employee: day d and
  // employee n sit at index d * 41 + n - 1. Steps of 86,400 seconds read back in UTC give each day
  // a new date, so employee and date together stay unique.
  for (int d = 0; d < 520; ++d) {
    const std::time_t when = 1'600'000'000 + d * 86'400;
    std::tm utc{};
    gmtime_r(&when, &utc);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    for (int n = 1; n <= 41; ++n) {
      state["records"].push_back({{"employeeId", "synthetic-" + std::to_string(n)},
                                  {"date", date},
                                  {"status", n % 11 == 0 ? "absent" : "present"},
                                  {"arrival", "07:00"},
                                  {"departure", "13:30"}});
    }
  }
  return state;
}

// A page that only counts what it is sent.
class CountingPage final : public quorvel::bridge::PageSink {
 public:
  void evaluateScript(const std::string& script) override {
    bytes += script.size();
    last = script;
  }
  std::size_t bytes = 0;
  std::string last;
};

// ru_maxrss is in KiB on Linux, hence the division. It is the peak of the whole process since its
// start and never falls, so each figure includes what earlier benchmarks reached.
double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One application folder with the stress state saved, shared by every benchmark of the run.
struct Fixture {
  // The router gets its resource folder and page before the first post, because post passes the
  // router's own page sink along. The closing saveState stores what the loads read and the patches
  // change.
  Fixture() : root(quorvel::platform::createWorkFolder(quorvel::platform::temporaryDirectory(), "Quorvel-Bench-")) {
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    fs::create_directories(root / "App.app/Contents/Resources/web");
    delegate.router().setResourceFolder(root / "App.app/Contents/Resources");
    delegate.router().setPageSink(page);
    stateText = state.dump();
    post("saveState", {{"data", stateText}, {"mode", "school"}});
  }
  ~Fixture() { quorvel::platform::removeTree(root); }
  // Gives the router a message as if the fixture's index.html had sent it. Callers read the reply
  // straight afterwards, so they depend on the message being handled before this returns.
  void post(const std::string& name, json body) {
    delegate.router().userContentController(
        {name, std::move(body), delegate.router().pageSink(), true,
         "file://" + (root / "App.app/Contents/Resources/web/index.html").string()});
  }
  // Parses what lies between the first '(' and the last two characters of the script. For
  // f({"ok":true}); the bracket is at 1 and the size is 15, so 15 - 1 - 3 = 11 characters are
  // kept: {"ok":true}.
  json lastReply() const {
    const auto open = page->last.find('(');
    return json::parse(page->last.substr(open + 1, page->last.size() - open - 3));
  }
  fs::path root;
  json state = stressState();
  std::string stateText;
  std::shared_ptr<CountingPage> page = std::make_shared<CountingPage>();
  AttendanceAppDelegate delegate;
};

Fixture& fixture() {
  // Built by the first benchmark that asks, before its timed loop, and shared from then on.
  static Fixture* instance = new Fixture();
  return *instance;
}

void BM_PagedLoad_Dispatcher(benchmark::State& state) {
  auto& f = fixture();
  std::size_t sent = 0;
  for (auto _ : state) {
    // Cleared in each iteration, so bytes_sent is the size of one load, not a sum over the run.
    f.page->bytes = 0;
    f.delegate.transfers().startPagedLoad("school", true);
    const std::string token = f.lastReply()["token"];
    for (const std::string kind : {"employees", "records", "sourceArchives"}) {
      // These totals are written out and must match the stress state. The do loop asks at least
      // once: one page for 41 employees, 214 for the records (offsets 0 to 21,300) and one for the
      // empty archives, 216 requests in all.
      const int64_t total = kind == "employees" ? 41 : kind == "records" ? 21'320 : 0;
      int64_t offset = 0;
      do {
        f.post("loadStatePage", {{"token", token}, {"mode", "school"}, {"kind", kind}, {"offset", offset}});
        offset += 100;
      } while (offset < total);
    }
    f.post("finishPagedLoad", {{"mode", "school"}, {"token", token}});
    sent = f.page->bytes;
  }
  state.counters["bytes_sent"] = static_cast<double>(sent);
  state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_PagedLoad_Dispatcher)->Unit(benchmark::kMillisecond);

// Reads the same 216 pages directly, after an integrity check and the header, with a revision read
// after each page of records.
void BM_PagedLoad_BareStore(benchmark::State& state) {
  auto& f = fixture();
  const AttendanceSQLiteStore store(f.delegate.folder().sqliteURL("school"));
  for (auto _ : state) {
    store.verifyIntegrity();
    benchmark::DoNotOptimize(store.pagedHeader());
    for (int64_t offset = 0; offset < 41; offset += 100) benchmark::DoNotOptimize(store.readPage("employees", offset));
    for (int64_t offset = 0; offset < 21'320; offset += 100) {
      benchmark::DoNotOptimize(store.readPage("records", offset));
      benchmark::DoNotOptimize(store.revision());
    }
    benchmark::DoNotOptimize(store.readPage("sourceArchives", 0));
  }
  state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_PagedLoad_BareStore)->Unit(benchmark::kMillisecond);

void BM_WholeSave_Dispatcher(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) f.post("saveState", {{"data", f.stateText}, {"mode", "school"}});
  state.counters["bytes_in"] = static_cast<double>(f.stateText.size());
  state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_WholeSave_Dispatcher)->Unit(benchmark::kMillisecond);

void BM_WholeSave_BareStore(benchmark::State& state) {
  auto& f = fixture();
  const AttendanceSQLiteStore store(f.delegate.folder().sqliteURL("school"));
  for (auto _ : state) store.save(f.state);
  state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_WholeSave_BareStore)->Unit(benchmark::kMillisecond);

// 1,000 changed records in parts of 200.
json patchPart(const json& records, int first, int count, int round) {
  // Works on copies, so the caller's records keep their 07:00. Even rounds send 07:10 and odd ones
  // 07:05, so two rounds in a row never send the same value. The position sent is the record's own
  // index, and first + count must stay within the records.
  json items = json::array();
  for (int i = first; i < first + count; ++i) {
    json record = records[static_cast<std::size_t>(i)];
    record["arrival"] = round % 2 ? "07:05" : "07:10";
    items.push_back({{"kind", "records"},
                     {"key", record["employeeId"].get<std::string>() + "\x1f" + record["date"].get<std::string>()},
                     {"position", i},
                     {"value", record}});
  }
  return json{{"items", items}};
}

void BM_StagedPatch1000_Dispatcher(benchmark::State& state) {
  auto& f = fixture();
  int round = 0;
  for (auto _ : state) {
    const int64_t revision = AttendanceSQLiteStore(f.delegate.folder().sqliteURL("school")).revision();
    f.post("beginStatePatch", {{"mode", "school"}, {"requestId", "bench"}, {"revision", revision}});
    for (int part = 0; part < 5; ++part) {
      f.post("statePatchPart", {{"mode", "school"},
                                {"requestId", "bench"},
                                {"sequence", part},
                                {"changes", patchPart(f.state["records"], part * 200, 200, round)}});
    }
    f.post("commitStatePatch", {{"mode", "school"}, {"requestId", "bench"}, {"partCount", 5}});
    if (f.lastReply()["ok"] != true) state.SkipWithError("the patch was not committed");
    ++round;
  }
  state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_StagedPatch1000_Dispatcher)->Unit(benchmark::kMillisecond);

// One edited record, as the page saves a single change: the whole road (begin, one part, commit), and the
// commit alone (the person waits for its answer before the save line says "saved").
void stagedPatchOneRecord(benchmark::State& state, bool commitOnly) {
  auto& f = fixture();
  int round = 0;
  for (auto _ : state) {
    // For the commit alone, the clock stands still while the patch is begun and its part sent. The
    // record at 10,000 is employee 38 on day 243, counted from zero: 243 * 41 + 37.
    if (commitOnly) state.PauseTiming();
    const int64_t revision = AttendanceSQLiteStore(f.delegate.folder().sqliteURL("school")).revision();
    f.post("beginStatePatch", {{"mode", "school"}, {"requestId", "one"}, {"revision", revision}});
    f.post("statePatchPart", {{"mode", "school"},
                              {"requestId", "one"},
                              {"sequence", 0},
                              {"changes", patchPart(f.state["records"], 10'000, 1, round)}});
    if (commitOnly) state.ResumeTiming();
    f.post("commitStatePatch", {{"mode", "school"}, {"requestId", "one"}, {"partCount", 1}});
    if (f.lastReply()["ok"] != true) state.SkipWithError("the patch was not committed");
    ++round;
  }
}
void BM_StagedPatchOneRecord_Dispatcher(benchmark::State& state) { stagedPatchOneRecord(state, false); }
BENCHMARK(BM_StagedPatchOneRecord_Dispatcher)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_StagedPatchOneRecord_CommitOnly(benchmark::State& state) { stagedPatchOneRecord(state, true); }
BENCHMARK(BM_StagedPatchOneRecord_CommitOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StagedPatch1000_BareStore(benchmark::State& state) {
  auto& f = fixture();
  const AttendanceSQLiteStore store(f.delegate.folder().sqliteURL("school"));
  int round = 0;
  for (auto _ : state) {
    // Each round stages into a file named after it, so no round finds the chunks of an earlier
    // one. All five chunks are staged and their fragments resolved before the apply reads the
    // file.
    const fs::path stage = f.root / ("stage-" + std::to_string(round) + ".sqlite");
    const AttendanceSQLiteStore staged(stage);
    for (int part = 0; part < 5; ++part) staged.stagePatchChunk(patchPart(f.state["records"], part * 200, 200, round));
    staged.resolveStageFragments();
    store.applyStagedPatch(stage, store.revision(), true);
    for (const std::string suffix : {"", "-wal", "-shm"}) quorvel::platform::removeFileQuietly(stage.string() + suffix);
    ++round;
  }
  state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_StagedPatch1000_BareStore)->Unit(benchmark::kMillisecond);

}  // namespace
