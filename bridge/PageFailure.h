#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::bridge {

// The one place where a failure of the state transfers, and of the application's branches above them,
// becomes the text the page sees (or an alert shows), after the lead-in when one is given:
// - a storage failure: its own description (the case's Arabic prefix and its message);
// - a failure of the JSON reader or writer: its own description (fixed Arabic words);
// - a system error (an errno): an Arabic sentence for that errno (no space, no permission, a missing file
//   or folder, a file where a folder must be, a name or path too long, any other failure of the disk);
// - exhausted memory, and any other failure: a fixed Arabic sentence.
// The system's own English text of the last two kinds never reaches the page: it goes to standard error.
// Every failure's own description (which file failed and why), with a storage failure's system detail, also
// goes to the failure log when one is set.
// What it returns is always valid UTF-8 (ill-formed bytes of a description become U+FFFD), so the reply can
// always be serialised.
std::string pageFailureText(const std::exception& error, std::string_view leadIn = {});

// The Arabic sentence for a failure whose cause the system-failure classifier knows (an errno: a full disk,
// no permission, a missing file or folder, a file where a folder must be, a name or path too long, any other
// failure of the disk); nothing for any other failure.
std::optional<std::string_view> systemFailureText(const std::exception& error);

// Where pageFailureText writes the exact cause of each failure, as one line "page failure: " + lead-in +
// description (none: nothing is written). Called from any thread; the log is called under a lock, so
// clearing it waits for a line being written.
void setFailureLog(std::function<void(const std::string&)> log);

}  // namespace quorvel::bridge
