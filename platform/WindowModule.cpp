/*
 * Finds the window module relative to the running executable, loads it and hands control to its
 * entry, whose status becomes the result. A failed lookup, load or symbol search fills error and
 * returns nothing.
 */
#include "platform/WindowModule.h"

#include <dlfcn.h>

#include "platform/FileIO.h"
#include "platform/StartTimeline.h"

namespace quorvel::platform {

std::filesystem::path windowModulePath(const std::filesystem::path& executable) {
  return (executable.parent_path() / QUORVEL_WINDOW_MODULE).lexically_normal();
}

std::optional<int> runWindowModule(const std::vector<std::string>& arguments, std::string& error) {
  std::filesystem::path module;
  try {
    module = windowModulePath(executablePath());
  } catch (const std::system_error& failure) {
    error = failure.what();
    return std::nullopt;
  }
  // Never unloaded: GTK and WebKit keep threads and callbacks into the module for the rest of the process.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW resolves every function while loading, so an unresolved one shows up here and not in
  // the middle of a run.
  if (handle == nullptr) {
    error = ::dlerror();
    return std::nullopt;
  }
  markStart("module-loaded");
  auto entry = reinterpret_cast<WindowModuleEntry>(::dlsym(handle, kWindowModuleEntry));
  if (entry == nullptr) {
    error = module.string() + ": no " + kWindowModuleEntry;
    return std::nullopt;
  }
  // The entry takes writable strings, so argv points into these copies, which must stay in place
  // until it returns; the closing null is not counted in argc.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return entry(static_cast<int>(copies.size()), argv.data());
}

}  // namespace quorvel::platform
