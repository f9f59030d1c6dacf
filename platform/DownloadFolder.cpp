#include "platform/DownloadFolder.h"

#include <glib.h>

namespace quorvel::platform {

std::optional<std::filesystem::path> userDownloadFolder() {
  g_reload_user_special_dirs_cache();  // main thread only, like every caller here
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder == nullptr || folder[0] != '/') return std::nullopt;
  const std::filesystem::path path(folder);
  if (path.lexically_normal() == std::filesystem::path(g_get_home_dir()).lexically_normal()) return std::nullopt;
  return path;
}

}  // namespace quorvel::platform
