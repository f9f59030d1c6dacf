// The windowed start as a person waits for it, from exec to a page that shows the stored state, mark by
// mark: main, the windowed module loaded, the launch callback, the main window mapped, the web process up,
// the page's load started and committed, the page's script, its first paint, the load finished, the paged
// load's header and end, and the page ready (the first frame after the page took the completed load). Then,
// after a quiet spell, the memory at rest of the application and its web processes.
//
// The application writes its marks itself when QUORVEL_START_TIMELINE names a file (platform/StartTimeline.h,
// present in Release builds too); this program starts it, watches its children for the web process and
// reads the marks back. Each run starts from a fresh copy of a prepared data folder (an empty database, or
// the storage self-test's 21,320-record stress state), after one warm-up start in that folder, so the day's
// snapshot already exists, as at any start after the first of the day.
//
// Needs a display: xvfb-run -a -s "-screen 0 1600x1000x24" build-rel/bench/start_timeline [options]
//   --runs N            runs per state (5)
//   --state S           empty, stress or both (both)
//   --renderer R        GSK_RENDERER for the application (unset: GTK's own choice)
//   --settle S          seconds between the page ready and the memory reading (3)
//   --minimal           the minimal WebKitGTK program (bench/MinimalWebView.cpp) on one local page instead
// Prints one table of medians (milliseconds from exec) and memory at rest.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/StorageSelfTest.h"
#include "platform/StartTimeline.h"
#include "platform/WorkFolder.h"
#include "storage/SQLiteStateStore.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quorvel::platform::monotonicNanoseconds;

const fs::path kBundle = QUORVEL_TEST_BUNDLE;
const fs::path kApplication = kBundle / "Contents/MacOS/QuorvelApp";
const fs::path kMinimal = QUORVEL_MINIMAL_WEBVIEW;

// Marks in the order of the table; the first two are the harness's own.
// clang-format off
const std::vector<std::string> kMarks = {
    "exec", "main", "module-loaded", "launch", "start-storage-done", "worker-resources", "web-view-made",
    "window-made", "window-presented", "window-mapped", "network-process-up", "web-process-up", "page-load-started",
    "page-load-committed", "page-response-end", "page-script", "page-dom-content-loaded", "page-first-paint",
    "page-first-contentful-paint", "page-load-event", "page-load-finished", "load-header", "load-end", "page-ready"};
// clang-format on

struct Options {
  int runs = 5;
  std::vector<std::string> states = {"empty", "stress"};
  std::optional<std::string> renderer;
  double settle = 3;
  bool minimal = false;
};

struct Run {
  std::map<std::string, double> marks;  // milliseconds from exec
  double rssMiB = 0, pssMiB = 0;
  int processes = 0;
  std::string failure;
};

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process and every descendant, by /proc/<pid>/task/<tid>/children.
std::vector<pid_t> processTree(pid_t root) {
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(tree[i]) + "/task", error)) {
      std::istringstream children(readText(task.path() / "children"));
      for (pid_t child; children >> child;) tree.push_back(child);
    }
  }
  return tree;
}

std::string processName(pid_t pid) {
  std::string name = readText("/proc/" + std::to_string(pid) + "/comm");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

double statusKiB(const fs::path& file, const std::string& field) {
  std::istringstream lines(readText(file));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + field.size());
  return 0;
}

std::vector<std::string> environment(const fs::path& home, const fs::path& marks, const Options& options) {
  std::vector<std::string> out;
  const std::set<std::string> replaced = {"HOME",
                                          "XDG_DATA_HOME",
                                          "XDG_CACHE_HOME",
                                          "XDG_CONFIG_HOME",
                                          "QUORVEL_START_TIMELINE",
                                          "QUORVEL_E2E_SCENARIO",
                                          "GSK_RENDERER"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!replaced.contains(text.substr(0, text.find('=')))) out.push_back(text);
  }
  out.push_back("HOME=" + home.string());
  out.push_back("XDG_DATA_HOME=" + (home / "data").string());
  out.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  out.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  out.push_back("QUORVEL_START_TIMELINE=" + marks.string());
  if (options.renderer) out.push_back("GSK_RENDERER=" + *options.renderer);
  return out;
}

// One start in `home`: exec, marks until the page is ready, memory at rest, then the whole tree killed.
Run startOnce(const fs::path& home, const Options& options, const fs::path& page) {
  Run run;
  const fs::path marks = home / "start-timeline.txt";
  fs::remove(marks);
  std::vector<std::string> arguments = {options.minimal ? kMinimal.string() : kApplication.string()};
  if (options.minimal) arguments.push_back(page.string());
  std::vector<std::string> variables = environment(home, marks, options);
  std::vector<char*> argv, envp;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, (home / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, (home / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const std::int64_t exec = monotonicNanoseconds();
  const int spawned = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    run.failure = std::string("spawn: ") + std::strerror(spawned);
    return run;
  }
  const auto since = [exec](std::int64_t at) { return static_cast<double>(at - exec) / 1e6; };

  std::map<std::string, std::int64_t> raw;
  std::set<pid_t> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool ready = false;
  int status = 0;
  while (!ready) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      run.failure = "the application ended before its page was ready (see " + (home / "err.txt").string() + ")";
      pid = 0;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      run.failure = "no page ready within 120 s";
      break;
    }
    const std::int64_t now = monotonicNanoseconds();
    for (pid_t child : processTree(pid)) {
      if (seen.contains(child)) continue;
      const std::string name = processName(child);
      if (name.rfind("WebKitWebProces", 0) == 0)
        raw.emplace("web-process-up", now);
      else if (name.rfind("WebKitNetworkPr", 0) == 0)
        raw.emplace("network-process-up", now);
      else
        continue;  // perhaps still the fork before its exec: looked at again next time
      seen.insert(child);
    }
    std::istringstream lines(readText(marks));
    for (std::string name; lines >> name;) {
      std::int64_t at = 0;
      lines >> at;
      raw.emplace(name, at);  // the first of each mark counts
      ready = ready || name == "page-ready";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (ready) {
    std::this_thread::sleep_for(std::chrono::duration<double>(options.settle));
    for (pid_t process : processTree(pid)) {
      const std::string proc = "/proc/" + std::to_string(process);
      run.rssMiB += statusKiB(proc + "/status", "VmRSS:") / 1024;
      run.pssMiB += statusKiB(proc + "/smaps_rollup", "Pss:") / 1024;
      run.processes += 1;
    }
  }
  if (pid > 0) {
    const std::vector<pid_t> tree = processTree(pid);
    ::kill(-pid, SIGKILL);
    for (pid_t process : tree) ::kill(process, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  raw.emplace("exec", exec);
  for (const auto& [name, at] : raw) run.marks[name] = since(at);
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A prepared data folder for `state`, warmed by one start.
void prepare(const fs::path& home, const std::string& state, const Options& options, const fs::path& page) {
  fs::create_directories(home / "data/QuorvelReportsGeneral");
  if (state == "stress") {
    quorvel::storage::AttendanceSQLiteStore(home / "data/QuorvelReportsGeneral/work.sqlite")
        .save(quorvel::cli::storageStressState());
  }
  const Run warm = startOnce(home, options, page);
  if (!warm.failure.empty()) {
    std::fprintf(stderr, "warm-up start failed: %s\n", warm.failure.c_str());
    std::exit(1);
  }
}

double loadAverage() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", argument.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (argument == "--runs")
      options.runs = std::max(1, std::atoi(value().c_str()));
    else if (argument == "--state") {
      const std::string state = value();
      options.states = state == "both" ? std::vector<std::string>{"empty", "stress"} : std::vector<std::string>{state};
    } else if (argument == "--renderer")
      options.renderer = value();
    else if (argument == "--settle")
      options.settle = std::atof(value().c_str());
    else if (argument == "--minimal")
      options.minimal = true;
    else {
      std::fprintf(stderr, "unknown option %s\n", argument.c_str());
      std::exit(2);
    }
  }
  if (options.minimal) options.states = {"empty"};
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "no display: run under xvfb-run -a -s \"-screen 0 1600x1000x24\"\n");
    return 2;
  }
  quorvel::platform::ScopedFolder scratch(quorvel::platform::temporaryDirectory(), "quorvel-start-timeline-");
  const fs::path page = scratch.path() / "page.html";
  std::ofstream(page) << "<!DOCTYPE html><html lang=\"ar\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
                         "<title>صفحة</title></head><body><h1>تقارير كورفل</h1><p>جارٍ التجهيز…</p></body></html>";

  std::map<std::string, std::vector<Run>> results;
  std::vector<double> loads;
  for (const std::string& state : options.states) {
    const fs::path prepared = scratch.path() / ("prepared-" + state);
    prepare(prepared, state, options, page);
    for (int i = 0; i < options.runs; ++i) {
      const fs::path home = scratch.path() / ("run-" + state + "-" + std::to_string(i));
      fs::copy(prepared, home, fs::copy_options::recursive);
      loads.push_back(loadAverage());
      Run run = startOnce(home, options, page);
      if (!run.failure.empty())
        std::fprintf(stderr, "%s run %d: %s\n", state.c_str(), i + 1, run.failure.c_str());
      else
        results[state].push_back(std::move(run));
      quorvel::platform::removeTree(home);
    }
  }

  std::printf("%s, renderer %s, medians of %d runs, load average %.1f to %.1f\n\n",
              options.minimal ? "minimal WebKitGTK program" : "application",
              options.renderer ? options.renderer->c_str() : "default", options.runs,
              *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()));
  std::printf("| ms from exec |");
  for (const std::string& state : options.states) std::printf(" %s (%zu runs) |", state.c_str(), results[state].size());
  std::printf("\n|---|");
  for (std::size_t i = 0; i < options.states.size(); ++i) std::printf("---:|");
  std::printf("\n");
  const auto row = [&](const std::string& label, const std::function<std::optional<double>(const Run&)>& pick,
                       const char* format) {
    std::string cells;
    bool any = false;
    for (const std::string& state : options.states) {
      std::vector<double> values;
      for (const Run& run : results[state])
        if (const auto value = pick(run)) values.push_back(*value);
      char cell[64] = " |";
      if (!values.empty()) {
        std::snprintf(cell, sizeof cell, format, median(values));
        any = true;
      }
      cells += cell;
    }
    if (any) std::printf("| %s |%s\n", label.c_str(), cells.c_str());
  };
  for (const std::string& mark : kMarks) {
    row(
        mark,
        [&](const Run& run) -> std::optional<double> {
          const auto found = run.marks.find(mark);
          if (found == run.marks.end()) return std::nullopt;
          return found->second;
        },
        " %.0f |");
  }
  row(
      "load header to load end (ms)",
      [](const Run& run) -> std::optional<double> {
        if (!run.marks.contains("load-header") || !run.marks.contains("load-end")) return std::nullopt;
        return run.marks.at("load-end") - run.marks.at("load-header");
      },
      " %.0f |");
  row(
      "memory at rest, RSS sum (MiB)", [](const Run& run) { return std::optional<double>(run.rssMiB); }, " %.0f |");
  row(
      "memory at rest, PSS sum (MiB)", [](const Run& run) { return std::optional<double>(run.pssMiB); }, " %.0f |");
  row(
      "processes", [](const Run& run) { return std::optional<double>(run.processes); }, " %.0f |");
  return 0;
}
