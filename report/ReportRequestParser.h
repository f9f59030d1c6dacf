#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace quorvel::report {

// Reads the JSON text of a report request (the request file, or a message body) into a JSON value, within
// explicit bounds so that no input can exhaust the stack or the memory of the reader or of what walks the
// value afterwards.
//
// The largest request the model admits is far below the defaults: 700 pages of at most 35 × 21 table cells,
// 3 sections of 24 rows of 7 cells, 8 badges, 4 groups of 8 bars, 24 late entries and 12 analytics bars,
// about 1,500 values per page before identity cells and graph cards.
class ReportRequestParser {
 public:
  struct Limits {
    std::size_t maxBytes = 64u << 20;   // bytes of JSON text
    std::size_t maxDepth = 32;          // nested arrays and objects; a request needs 7 (bars)
    std::size_t maxValues = 4'000'000;  // values of every kind, keys not counted
  };

  // The value of the text, or nothing when the text is not exactly one JSON value (RFC 8259, UTF-8; nothing
  // but white space may follow it) or exceeds a limit. A key that repeats keeps its last value. Never throws
  // on any input, except std::bad_alloc.
  static std::optional<nlohmann::json> parse(std::string_view text, const Limits& limits);
  static std::optional<nlohmann::json> parse(std::string_view text) { return parse(text, Limits{}); }
};

}  // namespace quorvel::report
