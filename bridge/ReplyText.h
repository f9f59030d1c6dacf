#pragma once

#include <optional>
#include <string>

#include "platform/JsonCodec.h"

namespace quorvel::bridge {

// A copy of the reply payload whose texts, object keys included, are all well-formed UTF-8
// (platform::withValidUtf8).
// Failure texts can carry bytes from outside (a path, a message of the system); a reply must still reach
// the page with them.
platform::Json withValidTexts(const platform::Json& payload);

// The compact JSON text of a reply payload, its texts made valid first when they are not; nothing when
// the payload has no JSON form even so (a NaN, nesting beyond the writer's depth).
std::optional<std::string> replyJson(const platform::Json& payload);

}  // namespace quorvel::bridge
