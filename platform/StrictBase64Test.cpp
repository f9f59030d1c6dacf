#include <gtest/gtest.h>

#include <glib.h>

#include <cstring>
#include <random>

#include "platform/ControlCharacters.h"
#include "platform/StrictBase64.h"

namespace quorvel::platform {
namespace {

TEST(StrictBase64, AcceptsOnlyWholeGroupsOfTheStandardAlphabet) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", std::string()},
      {"TWFu", std::string("Man")},
      {"TWE=", std::string("Ma")},
      {"TQ==", std::string("M")},
      {"+/+/", std::string("\xfb\xff\xbf")},
      {"TWFuTWFu", std::string("ManMan")},
      // Length and padding.
      {"TWF", std::nullopt},
      {"TQ", std::nullopt},  // padding left out
      {"TQ=", std::nullopt},
      {"T===", std::nullopt},  // three "=" never close a group
      {"====", std::nullopt},
      {"TQ==TWFu", std::nullopt},  // "=" only at the very end
      {"TW=u", std::nullopt},
      // Characters outside the alphabet: GLib's decoder would skip each of these and succeed.
      {"TWFu\n", std::nullopt},
      {"TW\nFu", std::nullopt},
      {"TWFu\r\nTWFu", std::nullopt},
      {"TW Fu", std::nullopt},
      {"TWF\t", std::nullopt},
      {"TW-u", std::nullopt},  // the URL alphabet is not the standard one
      {"TW_u", std::nullopt},
      {"TW*u", std::nullopt},
      {"TW\xd9\x85u", std::nullopt},  // a non-ASCII letter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeStrictBase64(c.text), c.bytes) << '"' << c.text << '"';
  }
  EXPECT_EQ(decodeStrictBase64(std::string_view("TW\0u", 4)), std::nullopt);
}

TEST(StrictBase64, SizeLimitIsExactAndComesFromTheLength) {
  const std::string sixBytes = "AAAAAAAA", fiveBytes = "AAAAAAA=";
  EXPECT_EQ(decodeStrictBase64(sixBytes, 6)->size(), 6u);
  EXPECT_EQ(decodeStrictBase64(sixBytes, 5), std::nullopt);
  EXPECT_EQ(decodeStrictBase64(fiveBytes, 5)->size(), 5u);
  EXPECT_EQ(decodeStrictBase64(fiveBytes, 4), std::nullopt);
}

TEST(StrictBase64, RoundTripsAgainstGLib) {
  std::mt19937 random(7);
  for (std::size_t length = 0; length < 70; ++length) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    gchar* theirs = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    EXPECT_EQ(encodeBase64(bytes), theirs) << length;
    EXPECT_EQ(decodeStrictBase64(theirs), bytes) << length;
    g_free(theirs);
  }
}

TEST(ControlCharacters, RemovesControlFormatAndLineSeparatingScalarsOnly) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"a\tb\nc\r.pdf", "abc.pdf"},
      {"\x01\x1f\x7f", ""},
      {"x\xc2\x85y", "xy"},  // U+0085, a C1 control
      {"\xe2\x80\x8f"
       "تقرير.pdf",
       "تقرير.pdf"},  // U+200F right-to-left mark (format)
      {"a\xe2\x80\x8b"
       "b",
       "ab"},  // U+200B zero width space (format)
      {"a\xef\xbb\xbf"
       "b",
       "ab"},  // U+FEFF
      {"تقرير مايو.xlsx", "تقرير مايو.xlsx"},
      {"bad\xff"
       "byte",
       "badbyte"},
      {"a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c.pdf",
       "abc.pdf"},  // U+2028 line and U+2029 paragraph separator
      {"a\xe2\x81\xa6"
       "b\xe2\x81\xa9",
       "ab"},  // U+2066 and U+2069, an isolate (format)
  };
  for (const Case& c : cases) EXPECT_EQ(removeControlCharacters(c.in), c.out) << c.in;
  // A file name made of outside text keeps the joiners of Arabic and loses what would break or reorder it.
  EXPECT_EQ(replaceFileNameBreakers("\u0644\u200d\u0627\u2028\u200e\u202b\u2067x\u0085\x7f", "-"),
            "\u0644\u200d\u0627----x--");
}

}  // namespace
}  // namespace quorvel::platform
