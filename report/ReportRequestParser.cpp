#include "report/ReportRequestParser.h"

#include <vector>

namespace quorvel::report {

namespace {

using Json = nlohmann::json;

// Builds the value from the reader's events, as nlohmann's own builder does, and stops the reading (returns
// false) at the first event past a limit.
class BoundedBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit BoundedBuilder(const ReportRequestParser::Limits& limits) : limits_(limits) {}

  Json& root() { return root_; }

  bool null() override { return add(Json(nullptr)) != nullptr; }
  bool boolean(bool value) override { return add(Json(value)) != nullptr; }
  bool number_integer(number_integer_t value) override { return add(Json(value)) != nullptr; }
  bool number_unsigned(number_unsigned_t value) override { return add(Json(value)) != nullptr; }
  bool number_float(number_float_t value, const string_t&) override { return add(Json(value)) != nullptr; }
  bool string(string_t& value) override { return add(Json(std::move(value))) != nullptr; }
  bool binary(binary_t&) override { return false; }  // never produced by the text reader

  bool start_object(std::size_t) override { return open(Json::value_t::object); }
  bool key(string_t& key) override {
    slot_ = &open_.back()->operator[](std::move(key));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::value_t::array); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Places the value in the open container (or at the root) and gives where it now lives.
  Json* add(Json&& value) {
    if (++values_ > limits_.maxValues) return nullptr;
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) return &parent.get_ref<Json::array_t&>().emplace_back(std::move(value));
    *slot_ = std::move(value);
    return slot_;
  }

  bool open(Json::value_t type) {
    if (open_.size() >= limits_.maxDepth) return false;
    Json* container = add(Json(type));
    if (container == nullptr) return false;
    open_.push_back(container);
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  const ReportRequestParser::Limits& limits_;
  Json root_;
  std::vector<Json*> open_;  // the containers being filled, innermost last; each outlives its children
  Json* slot_ = nullptr;     // where the next value of the innermost object goes
  std::size_t values_ = 0;
};

}  // namespace

std::optional<Json> ReportRequestParser::parse(std::string_view text, const Limits& limits) {
  if (text.size() > limits.maxBytes) return std::nullopt;
  // The reader takes a NUL byte for the end of the input and would ignore whatever follows it; no valid
  // JSON text holds a raw NUL (inside strings it must be escaped).
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  BoundedBuilder builder(limits);
  bool accepted = false;
  try {
    accepted = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const nlohmann::json::exception&) {
    accepted = false;
  }
  if (!accepted) return std::nullopt;
  return std::move(builder.root());
}

}  // namespace quorvel::report
