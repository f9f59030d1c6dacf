#pragma once

#include <filesystem>
#include <string_view>

namespace quorvel::cli {

class CommandLine;

// The name every probe folder starts with.
inline constexpr std::string_view kProbeFolderPrefix = "Quorvel-Engine-Probe-";

// The "--pdf-engine-check" mode: with the three operands after the flag (font file, logo file, probe
// folder) renders a fixed one-page report into the probe folder and checks it. Success: standard output
// "PDF_ENGINE_READY", exit 0; any failure: standard error "PDF_ENGINE_UNAVAILABLE", exit 4, and no cause.
// The probe folder must be named with kProbeFolderPrefix, sit directly in the user's temporary folder and
// be empty; a folder that fails these checks is left untouched, one that passes them is removed with its
// contents however the probe ends.
[[noreturn]] void runEngineProbe(const CommandLine& commandLine);

// True when the folder passes the probe's folder checks (name, place, empty and listable). Changes nothing.
bool isUsableProbeFolder(const std::filesystem::path& folder);

}  // namespace quorvel::cli
