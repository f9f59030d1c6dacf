#pragma once

// The workload of the crash test: the state of every revision is a pure function of the revision, so a
// database found after a crash can be checked against exactly what its revision promises.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/JsonCodec.h"

namespace quorvel::test::crash {

using platform::Json;

inline std::int64_t lastGenerationOf(std::int64_t position, std::int64_t generation) {
  const std::int64_t k = position % 10;
  const std::int64_t m = generation - (((generation - k) % 10) + 10) % 10;
  return m < 0 ? 0 : m;
}

inline std::string recordKey(const Json& record) {
  return record["employeeId"].get<std::string>() + '\x1f' + record["date"].get<std::string>();
}

// Revision n holds this state: 200 + n % 7 records; each record carries the last generation that touched
// its position (every tenth position changes per generation).
inline Json generationState(std::int64_t n) {
  Json records = Json::array();
  const std::int64_t count = 200 + n % 7;
  for (std::int64_t i = 0; i < count; ++i) {
    char date[16];
    std::snprintf(date, sizeof date, "day-%04lld", static_cast<long long>(i));
    records.push_back({{"employeeId", "E" + std::to_string(i % 5)},
                       {"date", date},
                       {"v", lastGenerationOf(i, n)},
                       {"status", "present"}});
  }
  Json employees = Json::array();
  for (int e = 0; e < 5; ++e) employees.push_back({{"id", "E" + std::to_string(e)}, {"name", "موظف"}});
  return {{"settings", {{"generation", n}}},
          {"employees", employees},
          {"records", records},
          {"sourceArchives", Json::array()}};
}

// The patch chunk that takes the state of revision n to that of revision n + 1.
inline Json patchChunk(std::int64_t n) {
  const Json from = generationState(n);
  const Json to = generationState(n + 1);
  Json chunk = {{"items", Json::array()},
                {"removedItems", Json::array()},
                {"sections", Json::array({Json{{"key", "settings"}, {"value", to["settings"]}}})}};
  for (std::size_t i = 0; i < to["records"].size(); ++i) {
    if (i < from["records"].size() && from["records"][i] == to["records"][i]) continue;
    chunk["items"].push_back(
        {{"kind", "records"}, {"key", recordKey(to["records"][i])}, {"position", i}, {"value", to["records"][i]}});
  }
  for (std::size_t i = to["records"].size(); i < from["records"].size(); ++i) {
    chunk["removedItems"].push_back({{"kind", "records"}, {"key", recordKey(from["records"][i])}});
  }
  return chunk;
}

}  // namespace quorvel::test::crash
