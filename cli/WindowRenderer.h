#pragma once

#include <filesystem>

namespace quorvel::cli {

// GTK draws the window with OpenGL by default. Without a graphics device that OpenGL runs in software
// (llvmpipe), which on such a machine maps the window later and keeps more memory than GTK's cairo
// renderer. A machine has hardware OpenGL only through a DRM render node ("dri/renderD*") or NVIDIA's own
// device ("nvidia0") in its device folder.
bool hasGraphicsDevice(const std::filesystem::path& devices = "/dev");

// Before the windowed module loads: GSK_RENDERER=cairo when the machine has no graphics device and the
// variable is not set already (a choice made outside is kept).
void chooseWindowRenderer();

}  // namespace quorvel::cli
