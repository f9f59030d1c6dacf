#pragma once

#include <nlohmann/json_fwd.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvel::platform {

using Json = nlohmann::json;

// A failure of the JSON reader or writer; what() says in fixed Arabic words what was wrong (for the reader,
// where), the text a user is shown.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The writer met a text that is not well-formed UTF-8. Callers that store or send the text map this to
// their own "bad encoding" failure.
class JsonInvalidUtf8 : public JsonError {
 public:
  using JsonError::JsonError;
};

// Containers nested deeper than this are refused by the reader.
inline constexpr int kJsonMaximumDepth = 512;
// The writer takes two levels more: a reply wraps a stored value in up to two containers of its own (the
// paged header puts a state section inside "sections" inside the reply object), so whatever was read can
// always be sent back.
inline constexpr int kJsonMaximumWriteDepth = kJsonMaximumDepth + 2;

// Serialises a value the way the stored form and the page replies need it:
// - compact: no white space, no line breaks;
// - object keys sorted at every depth in code-point order (byte order of their UTF-8);
// - texts with non-ASCII characters written as raw UTF-8; escaped are only '"', '\\', '/' (as "\/"),
//   the control characters (\b \f \n \r \t, else \u00xx);
// - integers in plain decimal; a floating-point number with an integral value below 2^53 in magnitude as
//   an integer (1.0 is written 1), any other as its shortest round-trip form (2.5, 1e-07);
// - any value, a bare text or number included, may stand at the top.
// Equal values therefore give equal texts. Throws JsonInvalidUtf8 for a text that is not well-formed
// UTF-8 and JsonError for NaN, an infinity or nesting deeper than kJsonMaximumWriteDepth.
std::string writeJson(const Json& value);

enum class JsonTopLevel {
  containersOnly,  // an object or an array; a bare scalar is a parse error
  anyValue,        // fragments allowed: a bare text, number, Boolean or null too
};

// Reads one JSON text (UTF-8, surrounding white space allowed, nothing after the value). Throws
// JsonError for text that is not JSON, not UTF-8, nested deeper than kJsonMaximumDepth, or (with
// containersOnly) a bare scalar at the top. Its description is in fixed words with at most a byte
// position, never a piece of the input, so it is valid UTF-8 whatever the input was.
Json readJson(std::string_view text, JsonTopLevel topLevel);

// The member of `object` under the key, or null when `object` is no JSON object or holds no such key.
const Json* jsonMember(const Json& object, const char* key);

// The text under the key, or null when the member is missing or not a text (a number is not a text).
const std::string* jsonText(const Json& object, const char* key);

// The text under the key, or `fallback` when the member is missing or not a text.
std::string jsonTextOr(const Json& object, const char* key, std::string_view fallback = {});

// True for a JSON number without a fractional part that fits a 64-bit signed integer (2 and 2.0 are;
// 2.5, 1e300 and true are not); the value is stored in `out`.
bool jsonInteger(const Json& value, long long& out);

}  // namespace quorvel::platform
