#pragma once

#include <string>

namespace quorvel::report {

// One summary card, identity cell or graph card of a report page: five texts. A card without a tone is
// "blue"; an empty icon means the icon is chosen from the title.
struct ReportBadge {
  std::string title;
  std::string value;
  std::string note;
  std::string tone = "blue";
  std::string icon;
};

}  // namespace quorvel::report
