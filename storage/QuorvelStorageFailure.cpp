/*
 * Builds the failure's full text once, at construction, from the case's prefix and the message.
 */
#include "storage/QuorvelStorageFailure.h"

namespace quorvel::storage {

const char* QuorvelStorageFailure::prefix(Case c) {
  switch (c) {
    case Case::sqlite: return "خطأ تخزين SQLite: ";
    case Case::invalidState: return "حالة بيانات غير صالحة: ";
    case Case::verification: return "تعذّر التحقق من سلامة النسخة: ";
  }
  return "";
}

// The prefix is joined to message_, not to the parameter, which has been moved from by then.
QuorvelStorageFailure::QuorvelStorageFailure(Case c, std::string message)
    : case_(c), message_(std::move(message)), description_(std::string(prefix(c)) + message_) {}

}  // namespace quorvel::storage
