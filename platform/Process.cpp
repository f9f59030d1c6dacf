#include "platform/Process.h"

#include <glib.h>
#include <poppler-global.h>

#include <cstdio>
#include <cstdlib>

namespace quorvel::platform {

namespace {
std::vector<std::string>& argumentStore() {
  static std::vector<std::string> arguments;
  return arguments;
}
}  // namespace

void recordProcessArguments(int argc, char** argv) {
  auto& arguments = argumentStore();
  arguments.assign(argv, argv + argc);
}

const std::vector<std::string>& processArguments() { return argumentStore(); }

void writeStatusLine(Stream stream, std::string_view text) {
  std::FILE* file = stream == Stream::output ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fputc('\n', file);
  std::fflush(file);
}

void silenceLibraryDiagnostics() {
  g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
}

void exitProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace quorvel::platform
