#include "platform/Digest.h"

#include <glib.h>

#include <algorithm>

namespace quorvel::platform {

std::string sha256Hex(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  // g_checksum_update takes a gssize length; feed large inputs in slices.
  constexpr size_t kSlice = size_t{1} << 30;
  for (size_t offset = 0; offset < bytes.size(); offset += kSlice) {
    const size_t n = std::min(kSlice, bytes.size() - offset);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data() + offset), static_cast<gssize>(n));
  }
  std::string hex = g_checksum_get_string(checksum);  // lower case, per GLib's contract
  g_checksum_free(checksum);
  return hex;
}

}  // namespace quorvel::platform
