#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::platform {

// The windowed application lives in a module of the bundle ("Contents/Frameworks/libquorvel-window.so")
// so that the executable itself never maps GTK or WebKit. The module exports one C function under this
// name, of type WindowModuleEntry: it runs the windowed application with the process's arguments and
// returns the status of its event loop.
inline constexpr const char* kWindowModuleEntry = "quorvel_window_main";
using WindowModuleEntry = int (*)(int argc, char** argv);

// The module of the bundle of the executable at the given path: the path relative to the executable's
// folder that the build fixed.
std::filesystem::path windowModulePath(const std::filesystem::path& executable);

// Loads the module of the running executable's bundle (found afresh from /proc/self/exe, so a moved bundle
// loads its own copy) and runs its entry with the arguments. Returns the entry's status, or nothing with
// `error` set when the module cannot be loaded or has no entry.
std::optional<int> runWindowModule(const std::vector<std::string>& arguments, std::string& error);

}  // namespace quorvel::platform
