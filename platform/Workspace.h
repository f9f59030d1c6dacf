#pragma once

#include <filesystem>
#include <string>

namespace quorvel::platform {

// The desktop's shared services for files and addresses (GIO): the user's default applications and the
// file manager. None of them waits for the program it starts.

// Opens a file or folder with the application the user chose for its type (a folder in the file manager).
// True when a program was started for it.
bool openWithDefaultApplication(const std::filesystem::path& path);

// Opens a web address in the user's default browser. True when a program was started for it.
bool openAddress(const std::string& uri);

// Shows the file selected in a file-manager window (org.freedesktop.FileManager1.ShowItems on the session
// bus). When no file manager answers, opens the file's folder instead. Returns at once; the outcome is
// not reported. The file need not exist.
void revealInFileManager(const std::filesystem::path& file);

}  // namespace quorvel::platform
