/*
 * Picks the caches folder from the environment, without checking that it exists or creating it.
 */
#include "platform/UserFolders.h"

#include <cstdlib>

namespace quorvel::platform {

namespace {

std::optional<std::filesystem::path> absoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  // An empty value fails the slash test too, so it counts as unset, like a relative one.
  if (value == nullptr || *value != '/') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> userCachesFolder() {
  if (auto cache = absoluteVariable("XDG_CACHE_HOME")) return cache;
  if (auto home = absoluteVariable("HOME")) return *home / ".cache";
  return std::nullopt;
}

}  // namespace quorvel::platform
