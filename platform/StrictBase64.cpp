/*
 * Converts between bytes and padded Base64 text. Decoding checks length, padding, characters and
 * the size limit before it builds any output, using a reverse table made from the encoder's
 * alphabet at compile time.
 */
#include "platform/StrictBase64.h"

#include <array>
#include <cstdint>

namespace quorvel::platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeValues() {
  std::array<std::uint8_t, 256> values{};
  for (auto& value : values) value = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
  return values;
}
constexpr auto kValues = makeValues();

}  // namespace

std::optional<std::string> decodeStrictBase64(std::string_view text, std::size_t maxDecodedBytes) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // Counts at most two closing signs: "TWE=" has 1 and "TQ==" has 2. Any other '=' falls within
  // the body and is refused there, since the alphabet lacks it.
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t body = text.size() - padding;
  for (std::size_t i = 0; i < body; ++i) {
    if (kValues[static_cast<unsigned char>(text[i])] == kInvalid) return std::nullopt;
  }
  // Tested before the reserve, so text that is too long costs no output memory.
  if (decodedBase64Size(text.size(), padding) > maxDecodedBytes) return std::nullopt;

  std::string bytes;
  bytes.reserve(decodedBase64Size(text.size(), padding));
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < body; ++i) {
    // Six bits enter per character and a byte leaves once eight are held. For "TWE=", T (19) and W
    // (22) give 1238 in 12 bits; shifted right by 4 that is 77, 'M'. E (4) brings the count to 10,
    // and the next byte is 97, 'a'.
    bits = (bits << 6) | kValues[static_cast<unsigned char>(text[i])];
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

std::string encodeBase64(std::string_view bytes) {
  std::string text;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                static_cast<std::uint8_t>(bytes[i + 1]) << 8 | static_cast<std::uint8_t>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(kAlphabet[(group >> shift) & 0x3F]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits. A lone 'M' (77) yields the values 19 and 16, hence
    // "TQ==".
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    text.push_back(kAlphabet[(group >> 18) & 0x3F]);
    text.push_back(kAlphabet[(group >> 12) & 0x3F]);
    text.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    text.push_back('=');
  }
  return text;
}

}  // namespace quorvel::platform
