#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform {

// Standard base64 (RFC 4648 alphabet A-Z a-z 0-9 + /, "=" padding) read strictly: the text must be a whole
// number of 4-character groups, every character in the alphabet, "=" only as the last one or two
// characters. Anything else, a line break or a space
// included, is refused. The text is checked in full before any byte is decoded. Nothing on refusal, or
// when the decoded bytes would exceed `maxDecodedBytes` (checked from the length alone).
std::optional<std::string> decodeStrictBase64(std::string_view text,
                                              std::size_t maxDecodedBytes = static_cast<std::size_t>(-1));

// The decoded size of well-formed base64 text of this length ending in `padding` "=" characters.
constexpr std::size_t decodedBase64Size(std::size_t length, std::size_t padding) { return length / 4 * 3 - padding; }

// Standard base64 with padding and no line breaks.
std::string encodeBase64(std::string_view bytes);

}  // namespace quorvel::platform
