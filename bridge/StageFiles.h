#pragma once

#include <filesystem>
#include <string>

namespace quorvel::bridge {

// The stage file of a staged patch: ".patch-" + mode + "-" + UUID + ".sqlite" in the application folder.
std::filesystem::path newStageFile(const std::filesystem::path& appDirectory, const std::string& mode);

// Whether a file name is a stage file's or one of its "-wal" and "-shm" companions.
bool isStageFileName(const std::string& name);

// Removes the stage files (and companions) that a process killed during a staged patch left in the
// application folder: regular files whose names match the stage file's pattern, nothing else, and no
// sub-folder. Runs at start-up, before a patch of this process can open. Failures are ignored; returns
// how many files were removed.
int removeStaleStageFiles(const std::filesystem::path& appDirectory);

}  // namespace quorvel::bridge
