#include "platform/UnicodeText.h"

#include <gtest/gtest.h>

namespace quorvel::platform {
namespace {

TEST(UnicodeText, SplitsAtEveryKindOfWhiteSpace) {
  const std::string text =
      "\xEF\xBB\xBF"
      "a\tb\r\nc\xC2\x85"
      "d\xE2\x80\xA8"
      "e\xC2\xA0"
      "f\x0B"
      "g   ";
  const auto tokens = splitAtWhiteSpace(text);
  ASSERT_TRUE(tokens.has_value());
  // A byte-order mark is not white space: it stays in the first token.
  EXPECT_EQ(*tokens, (std::vector<std::string>{"\xEF\xBB\xBF"
                                               "a",
                                               "b", "c", "d", "e", "f", "g"}));
  EXPECT_EQ(splitAtWhiteSpace(" \n\t ")->size(), 0u);
}

TEST(UnicodeText, RefusesMalformedUtf8) {
  for (const std::string bad : {"\xC0\xAF", "\xED\xA0\x80", "abc\xF4\x90\x80\x80", "\xE2\x82"}) {
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
    EXPECT_FALSE(splitAtWhiteSpace(bad).has_value()) << bad;
  }
  EXPECT_TRUE(isValidUtf8("\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A"));
}

TEST(UnicodeText, ComparesUnderCaseFolding) {
  EXPECT_TRUE(equalsIgnoringCase("Cairo", "CAIRO"));
  EXPECT_TRUE(equalsIgnoringCase("cairo", "Cairo"));
  EXPECT_FALSE(equalsIgnoringCase("Cairo", "Cairo "));
  EXPECT_FALSE(equalsIgnoringCase("Cairo", "Kairo"));
}

TEST(UnicodeText, CountsUserPerceivedCharactersAndIllFormedBytesDeterministically) {
  const struct {
    const char* text;
    std::size_t characters;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\r\n", 1},  // CR LF is one character
      {"\n\r", 2},
      {"\xD8\xB9\xD9\x8E\xD9\x91", 1},                      // a letter with two vowel marks
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 1},  // two emoji joined by ZWJ
      {"\xF0\x9F\x87\xB8\xF0\x9F\x87\xA6", 1},              // a flag: two regional indicators
      {"a\xCC\x81", 1},                                     // a + combining acute
      {"\xFF\xFE", 2},                                      // ill-formed bytes count one each
      {"a\xE2\x82"
       "b",
       3},                  // a cut sequence is one character
      {"\xED\xA0\x80", 3},  // a surrogate: three ill-formed bytes
  };
  for (const auto& c : cases) EXPECT_EQ(graphemeCount(c.text), c.characters) << c.text;
}

TEST(UnicodeText, GraphemePrefixCountsUserPerceivedCharactersAndNeverCutsOne) {
  const std::string family =
      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";  // ZWJ sequence
  const std::string withMark = "\xd8\xa8\xd9\x8e";                                 // beh with fatha: one character
  EXPECT_EQ(graphemePrefix("abc", 2), "ab");
  EXPECT_EQ(graphemePrefix("abc", 3), "abc");
  EXPECT_EQ(graphemePrefix("abc", 10), "abc");
  EXPECT_EQ(graphemePrefix(family + "x", 1), family);
  EXPECT_EQ(graphemePrefix(withMark + withMark + withMark, 2), withMark + withMark);
  EXPECT_EQ(graphemePrefix("\r\nx", 1), "\r\n") << "CR LF is one character";
  EXPECT_EQ(graphemePrefix("", 5), "");
  EXPECT_EQ(graphemePrefix("ab\xff", 1), "") << "not UTF-8";
}

TEST(UnicodeText, WithValidUtf8ReplacesOnlyIllFormedSequences) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"تعذر الحفظ", "تعذر الحفظ"},
      {"a\xff"
       "b",
       "a" + replacement + "b"},
      {"\xC0\xAF", replacement + replacement},                    // an overlong "/"
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
      {"\xE2\x82", replacement},                                  // a cut sequence at the end
      {"\xE2\x82"
       "x",
       replacement + "x"},
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    const std::string valid = withValidUtf8(c.bytes);
    EXPECT_EQ(valid, c.expected) << c.bytes;
    EXPECT_TRUE(isValidUtf8(valid));
  }
}

}  // namespace
}  // namespace quorvel::platform
