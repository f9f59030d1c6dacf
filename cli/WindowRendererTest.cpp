/*
 * Builds a throwaway device folder for each case and compares the answer of hasGraphicsDevice with
 * the expected one; plain files are enough, because only names are looked at.
 */
#include "cli/WindowRenderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace quorvel::cli {
namespace {

TEST(WindowRenderer, OnlyARenderNodeOrNvidiasDeviceCountsAsAGraphicsDevice) {
  struct Case {
    std::vector<std::string> files;
    bool device;
  };
  const Case cases[] = {
      {{}, false},
      {{"dri/card0"}, false},  // a display controller alone draws nothing
      {{"dri/card0", "dri/renderD128"}, true},
      {{"nvidia0", "nvidiactl"}, true},
      {{"fb0", "null"}, false},
  };
  for (const Case& c : cases) {
    // A new folder for each case keeps one case's entries out of the next.
    test::TempDir dev;
    for (const std::string& file : c.files) {
      std::filesystem::create_directories((dev / file).parent_path());
      std::ofstream(dev / file) << "";
    }
    EXPECT_EQ(hasGraphicsDevice(dev.path()), c.device) << testing::PrintToString(c.files);
  }
}

}  // namespace
}  // namespace quorvel::cli
