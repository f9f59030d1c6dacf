#include "report/ReportText.h"

#include <gtest/gtest.h>

namespace quorvel::report {
namespace {

TEST(ReportText, CutsOnlyBetweenCharacters) {
  const std::string letter = "\xD8\xB9\xD9\x8E";  // ع with a fatha
  std::string text;
  for (int i = 0; i < 5; ++i) text += letter;
  EXPECT_EQ(firstCharacters(text, 3), letter + letter + letter);
  EXPECT_EQ(firstCharacters(text, 5), text);
  EXPECT_EQ(firstCharacters(text, 50), text);
  EXPECT_EQ(firstCharacters(text, 0), "");
  EXPECT_EQ(firstCharacters("ab\r\ncd", 3), "ab\r\n");

  EXPECT_TRUE(hasFewerCharactersThan(text, 6));
  EXPECT_FALSE(hasFewerCharactersThan(text, 5));
  EXPECT_TRUE(hasFewerCharactersThan("", 1));
  EXPECT_FALSE(hasFewerCharactersThan("", 0));
}

TEST(ReportText, CanonicalFormComposes) {
  // ي (U+064A) + hamza above (U+0654) composes to ئ (U+0626); a + combining acute to á.
  EXPECT_EQ(canonicalForm("\xD9\x8A\xD9\x94"), "\xD8\xA6");
  EXPECT_EQ(canonicalForm("a\xCC\x81"), "\xC3\xA1");
  EXPECT_EQ(canonicalForm("وقت الاستئذان"), "وقت الاستئذان");
  EXPECT_EQ(canonicalForm(""), "");
}

}  // namespace
}  // namespace quorvel::report
