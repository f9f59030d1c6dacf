/*
 * Checks that leadingCharacters counts clusters, not bytes or code points, and what it gives for
 * short, empty and malformed text.
 */
#include <gtest/gtest.h>

#include "platform/TextPrefix.h"

namespace quorvel::platform {
namespace {

TEST(TextPrefix, CountsUserPerceivedCharactersAndNeverCutsOne) {
  const std::string family =
      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";  // ZWJ sequence
  const std::string withMark = "\xd8\xa8\xd9\x8e";                                 // beh with fatha: one character
  EXPECT_EQ(leadingCharacters("abc", 2), "ab");
  EXPECT_EQ(leadingCharacters("abc", 3), "abc");
  EXPECT_EQ(leadingCharacters("abc", 10), "abc");
  EXPECT_EQ(leadingCharacters(family + "x", 1), family);
  // Each unit is two code points in four bytes, so two characters keep 8 of the 12 bytes.
  EXPECT_EQ(leadingCharacters(withMark + withMark + withMark, 2), withMark + withMark);
  EXPECT_EQ(leadingCharacters("\r\nx", 1), "\r\n") << "CR LF is one character";
  EXPECT_EQ(leadingCharacters("", 5), "");
  // The bad byte lies past the one character asked for, yet validity is judged on the whole text.
  EXPECT_EQ(leadingCharacters("ab\xff", 1), "") << "not UTF-8";
}

}  // namespace
}  // namespace quorvel::platform
