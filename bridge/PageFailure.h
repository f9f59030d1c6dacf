#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace quorvel::bridge {

// The one place where a failure of the state transfers becomes text for the page: the storage failure's
// own Arabic description, any other failure's description as it stands, after the lead-in when one is
// given. What it returns is always valid UTF-8 (ill-formed bytes of a description become U+FFFD), so the
// reply can always be serialised.
std::string pageFailureText(const std::exception& error, std::string_view leadIn = {});

}  // namespace quorvel::bridge
