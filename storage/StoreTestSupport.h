#pragma once

// Helpers shared by the storage tests: raw SQLite access to inspect or damage a database file behind the
// store's back, and small application states.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/JsonCodec.h"
#include "storage/QuorvelStorageFailure.h"

namespace quorvel::storage::test {

using Json = platform::Json;

// Runs SQL on the file with a plain connection (no store settings); returns the rows as texts ("NULL" for
// NULL), columns joined by '|'.
inline std::vector<std::string> query(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  sqlite3_busy_timeout(db, 5000);
  char* error = nullptr;
  auto collect = [](void* out, int columns, char** values, char**) {
    std::string row;
    for (int i = 0; i < columns; ++i) {
      if (i) row += '|';
      row += values[i] ? values[i] : "NULL";
    }
    static_cast<std::vector<std::string>*>(out)->push_back(row);
    return 0;
  };
  if (sqlite3_exec(db, sql.c_str(), collect, &rows, &error) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << (error ? error : "?");
    sqlite3_free(error);
  }
  sqlite3_close(db);
  return rows;
}

inline std::string queryOne(const std::filesystem::path& file, const std::string& sql) {
  const auto rows = query(file, sql);
  return rows.empty() ? std::string("<no row>") : rows.front();
}

inline Json smallState() {
  return Json::parse(R"({
    "settings": {"school": "اختبار تقني"},
    "employees": [{"id": "E1", "name": "أ"}, {"id": "E2", "name": "ب"}],
    "records": [{"employeeId": "E1", "date": "2026-10-01", "status": "present"},
                {"employeeId": "E2", "date": "2026-10-01", "status": "absent"}],
    "sourceArchives": [{"id": "A1", "grid": "x/y"}],
    "dailySchedules": {}
  })");
}

// Expects the call to throw QuorvelStorageFailure with this case and message.
#define EXPECT_STORAGE_FAILURE(statement, expectedCase, expectedMessage)                                              \
  do {                                                                                                                \
    try {                                                                                                             \
      statement;                                                                                                      \
      ADD_FAILURE() << "no failure from " #statement;                                                                 \
    } catch (const ::quorvel::storage::QuorvelStorageFailure& failure__) {                                            \
      EXPECT_EQ(failure__.kind(), ::quorvel::storage::QuorvelStorageFailure::Case::expectedCase) << failure__.what(); \
      EXPECT_EQ(failure__.message(), std::string(expectedMessage)) << failure__.what();                               \
    }                                                                                                                 \
  } while (false)

}  // namespace quorvel::storage::test
