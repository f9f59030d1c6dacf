// A stand-in for the application's executable in the worker and engine-probe modes, for the export tests.
// It follows a script of one command per line: in worker mode ("--pdf-worker" request font logo out) the
// request file is the script; in probe mode ("--pdf-engine-check" font logo folder) the script is the
// value of QUORVEL_FAKE_ENGINE_SCRIPT. Commands:
//   out TEXT / err TEXT        a line on standard output / standard error
//   bad-utf8-out               a line of bytes that are not UTF-8 on standard output
//   flood BYTES                that many bytes on standard output and on standard error, interleaved
//   sleep MS                   sleeps (through signals it ignores)
//   ignore-term                ignores SIGTERM from now on
//   pdf NAME PAGES W H [W2 H2] a real PDF (cairo) in the output folder; pages after the first use W2 × H2
//   ok NAME                    the line "PDF_OK:" + output folder + "/" + NAME
//   copy FROM NAME             copies a file into the output folder
//   touch NAME                 an empty file in the output folder
//   args-file NAME             each argument on a line of a file in the output folder
//   crash                      ends by SIGSEGV
//   check-probe                exits 4 unless the output folder is an empty 0700 "Quorvel-Engine-Probe-" folder
//                              directly in $TMPDIR (or /tmp)
//   exit N                     ends with status N (the script's end is exit 0)
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/PdfSurface.h"

namespace fs = std::filesystem;

namespace {

void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) std::exit(70);
    done += static_cast<size_t>(n);
  }
}

void makePdf(const fs::path& file, int pages, double width, double height, double laterWidth, double laterHeight) {
  try {
    quorvel::platform::PdfSurface pdf(file, width, height);
    for (int page = 0; page < pages; ++page) {
      if (page > 0) pdf.nextPage(laterWidth, laterHeight);
      const double pageHeight = page > 0 ? laterHeight : height;
      pdf.context().fillRect({40, pageHeight - 140, 100, 100}, {0, 0, 0, 1});
    }
    pdf.finish();
  } catch (const std::exception&) {
    std::exit(71);
  }
}

bool isProbeFolder(const fs::path& folder) {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path temporary = (tmp != nullptr && *tmp != '\0') ? fs::path(tmp) : fs::path("/tmp");
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & 07777) != 0700) return false;
  return folder.filename().string().starts_with("Quorvel-Engine-Probe-") &&
         fs::weakly_canonical(folder.parent_path()) == fs::weakly_canonical(temporary) && fs::is_empty(folder);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  std::string script;
  fs::path output;
  if (argc == 6 && args[1] == "--pdf-worker") {
    std::ifstream in(args[2]);
    std::stringstream text;
    text << in.rdbuf();
    script = text.str();
    output = args[5];
  } else if (argc == 5 && args[1] == "--pdf-engine-check") {
    const char* text = std::getenv("QUORVEL_FAKE_ENGINE_SCRIPT");
    script = text != nullptr ? text : "";
    output = args[4];
  } else {
    writeAll(2, "FAKE_WORKER_BAD_ARGUMENTS\n");
    return 4;
  }
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (command == "out")
      writeAll(1, rest + "\n");
    else if (command == "err")
      writeAll(2, rest + "\n");
    else if (command == "bad-utf8-out")
      writeAll(1, "\xff\xfe PDF_OK:\xc3\n");
    else if (command == "flood") {
      const long total = std::stol(rest);
      const std::string chunk(4096, 'x');
      for (long written = 0; written < total; written += static_cast<long>(chunk.size())) {
        writeAll(1, chunk);
        writeAll(2, chunk);
      }
      writeAll(1, "\n");
      writeAll(2, "\n");
    } else if (command == "sleep") {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stol(rest));
      while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (command == "ignore-term") {
      ::signal(SIGTERM, SIG_IGN);
    } else if (command == "pdf") {
      std::istringstream values(rest);
      std::string name;
      int pages = 1;
      double width = 0, height = 0;
      values >> name >> pages >> width >> height;
      double laterWidth = width, laterHeight = height;
      values >> laterWidth >> laterHeight;
      makePdf(output / name, pages, width, height, laterWidth, laterHeight);
    } else if (command == "ok") {
      writeAll(1, "PDF_OK:" + (output / rest).string() + "\n");
    } else if (command == "copy") {
      std::istringstream values(rest);
      std::string from, name;
      values >> from >> name;
      fs::copy_file(from, output / name);
    } else if (command == "touch") {
      std::ofstream(output / rest).put('x');
    } else if (command == "args-file") {
      std::ofstream file(output / rest);
      for (const std::string& arg : args) file << arg << '\n';
    } else if (command == "crash") {
      ::signal(SIGSEGV, SIG_DFL);
      ::raise(SIGSEGV);
    } else if (command == "check-probe") {
      if (!isProbeFolder(output)) {
        writeAll(2, "PDF_ENGINE_UNAVAILABLE\n");
        return 4;
      }
    } else if (command == "exit") {
      return std::stoi(rest);
    }
  }
  return 0;
}
