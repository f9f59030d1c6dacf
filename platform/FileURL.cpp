#include "platform/FileURL.h"

#include <glib.h>

#include <string>

namespace quorvel::platform {

std::optional<std::filesystem::path> standardizedFilePath(std::string_view url) {
  const std::string text(url);
  // Parsing keeps the escapes, so the unescaping below is the only decoding: %2520 ends as %20,
  // not as a space.
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) return std::nullopt;
  std::optional<std::filesystem::path> result;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool localHost = host == nullptr || *host == '\0' || g_ascii_strcasecmp(host, "localhost") == 0;
  if (scheme != nullptr && g_ascii_strcasecmp(scheme, "file") == 0 && localHost) {
    char* path = g_uri_unescape_string(g_uri_get_path(uri), nullptr);
    // An escaped NUL makes the unescaping fail, so a decoded path is never cut short.
    if (path != nullptr && path[0] == '/') {
      result = std::filesystem::path(path).lexically_normal();
    }
    g_free(path);
  }
  g_uri_unref(uri);
  return result;
}

}  // namespace quorvel::platform
