/*
 * Picks the wording of a caught failure by its dynamic type and sends the exact cause elsewhere.
 * pageFailureText first hands the full cause to the log callback, then chooses the text to return,
 * and writes to standard error only when that text is a general sentence. The callback is the one
 * piece of shared state here and is guarded by a mutex.
 */
#include "bridge/PageFailure.h"

#include <mutex>
#include <new>
#include <system_error>

#include "platform/JsonCodec.h"
#include "platform/Process.h"
#include "platform/SystemError.h"
#include "platform/UnicodeText.h"
#include "storage/QuorvelStorageFailure.h"

namespace quorvel::bridge {

namespace {

// All of these view string literals, which live as long as the program, so the functions below can
// return them by view.
constexpr std::string_view kNoSpace = "مساحة القرص غير كافية";
constexpr std::string_view kNoPermission = "لا توجد صلاحية للوصول إلى الملف أو المجلد";
constexpr std::string_view kMissing = "الملف أو المجلد غير موجود";
constexpr std::string_view kNotAFolder = "يوجد ملف في مكان مجلد من المسار";
constexpr std::string_view kNameTooLong = "اسم الملف أو مساره أطول مما يقبله نظام الملفات";
constexpr std::string_view kDiskFailure = "تعذر الوصول إلى الملف على القرص";
constexpr std::string_view kNoMemory = "الذاكرة المتاحة غير كافية";
constexpr std::string_view kUnexpected = "حدث خطأ غير متوقع";

std::string_view systemText(int error) {
  switch (platform::classifySystemFailure(error)) {
    case platform::SystemFailure::noSpace: return kNoSpace;
    case platform::SystemFailure::noPermission: return kNoPermission;
    case platform::SystemFailure::missing: return kMissing;
    case platform::SystemFailure::notAFolder: return kNotAFolder;
    case platform::SystemFailure::nameTooLong: return kNameTooLong;
    // An errno with no sentence of its own ends in the general disk text, as EIO does.
    case platform::SystemFailure::otherDisk: break;
  }
  return kDiskFailure;
}

// The Arabic text of a failure whose own description is the system's (English) text.
std::string_view arabicText(const std::exception& error) {
  // The errno is asked for first, so a failure that carries one gets the more exact sentence.
  if (const auto code = platform::errnoOf(error)) return systemText(*code);
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return kNoMemory;
  return kUnexpected;
}

// Held both while the callback is replaced and while it runs.
std::mutex failureLogLock;
std::function<void(const std::string&)> failureLog;

}  // namespace

std::optional<std::string_view> systemFailureText(const std::exception& error) {
  if (const auto code = platform::errnoOf(error)) return systemText(*code);
  return std::nullopt;
}

void setFailureLog(std::function<void(const std::string&)> log) {
  const std::lock_guard lock(failureLogLock);
  failureLog = std::move(log);
}

std::string pageFailureText(const std::exception& error, std::string_view leadIn) {
  std::string cause = "page failure: " + std::string(leadIn) + platform::withValidUtf8(error.what());
  const auto* storageFailure = dynamic_cast<const storage::QuorvelStorageFailure*>(&error);
  // The detail is added to the logged cause only; the returned text is built from the description.
  if (storageFailure != nullptr && !storageFailure->detail().empty()) {
    cause += " (" + platform::withValidUtf8(storageFailure->detail()) + ")";
  }
  {
    // The mutex is not recursive, so the callback must not call pageFailureText or setFailureLog
    // itself. The block ends the lock before anything is written to standard error.
    const std::lock_guard lock(failureLogLock);
    if (failureLog) failureLog(cause);
  }
  std::string_view description;
  if (storageFailure != nullptr) {
    description = storageFailure->description();
  } else if (dynamic_cast<const platform::JsonError*>(&error) != nullptr) {
    description = error.what();
  } else {
    description = arabicText(error);
    // The reader of this text gets just a general sentence, so the cause is kept here even when no
    // log is set.
    platform::writeStatusLine(platform::Stream::error, cause);
  }
  return std::string(leadIn) + platform::withValidUtf8(description);
}

}  // namespace quorvel::bridge
