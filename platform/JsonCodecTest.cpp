/*
 * Checks the JSON codec purely in memory: the exact text the writer gives, what writer and reader
 * refuse, and that the two agree on a round trip. Expected texts are compared byte for byte, so
 * any change of key order, escaping or number form shows up here. Reader failures are also tested
 * for their wording, because the description itself has to be writable as JSON.
 */
#include "platform/JsonCodec.h"
#include "platform/UnicodeText.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace quorvel::platform {
namespace {

TEST(JsonCodec, WritesTheStoredForm) {
  struct Case {
    Json value;
    std::string expected;
  };
  // The first case shows that keys are sorted at each level while array elements keep their order.
  // 0x7f stays raw, since only bytes below 0x20 are control characters to the writer. The explicit
  // length 5 keeps the zero byte inside the text. 9007199254740992.0 is 2^53, the first value past
  // the integer shortcut, and still prints as plain digits.
  const std::vector<Case> cases = {
      {Json::parse(R"({"b":1,"a":{"z":[3,{"y":null,"x":true}],"c":"d"}})"),
       R"({"a":{"c":"d","z":[3,{"x":true,"y":null}]},"b":1})"},
      {Json("a/b"), R"("a\/b")"},
      {Json("اختبار تقني"), "\"اختبار تقني\""},
      {Json("q\"\\\b\f\n\r\t\x01\x1f\x7f"), R"("q\"\\\b\f\n\r\t\u0001\u001f)"
                                            "\x7f\""},
      {Json(std::string("nul\0x", 5)), R"("nul\u0000x")"},
      {Json(1.0), "1"},
      {Json(-0.0), "0"},
      {Json(2.5), "2.5"},
      {Json(1e-7), "1e-07"},
      {Json(1e300), "1e+300"},
      {Json(9007199254740992.0), "9007199254740992"},
      {Json(std::int64_t{-9223372036854775807 - 1}), "-9223372036854775808"},
      {Json(std::uint64_t{18446744073709551615ULL}), "18446744073709551615"},
      {Json::object(), "{}"},
      {Json::array(), "[]"},
      {Json(nullptr), "null"},
      {Json(false), "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(writeJson(c.value), c.expected) << c.expected;
}

TEST(JsonCodec, KeysSortInCodePointOrder) {
  // Inserted out of order. The first UTF-8 bytes are 0x5a for Z, 0x7a for z, 0xc3 for é and 0xd8
  // for the Arabic letter, so capitals precede small letters and non-ASCII keys come last.
  Json value = Json::object();
  value["é"] = 1;
  value["z"] = 2;
  value["Z"] = 3;
  value["ا"] = 4;
  EXPECT_EQ(writeJson(value), "{\"Z\":3,\"z\":2,\"é\":1,\"ا\":4}");
}

TEST(JsonCodec, EqualValuesGiveEqualTexts) {
  // x is a floating-point number here and an integer in b, and in y the first element is the other
  // way round; both must be written as 1.
  const Json a = Json::parse(R"({"x":1.0,"y":[1,2],"k":"v"})");
  const Json b = Json::parse(R"({"k":"v","y":[1.0,2],"x":1})");
  EXPECT_EQ(a, b);  // numbers compare by value
  EXPECT_EQ(writeJson(a), writeJson(b));
}

TEST(JsonCodec, WriterRefusesWhatHasNoJsonForm) {
  // The bytes 0xff and 0xfe occur nowhere in valid UTF-8.
  EXPECT_THROW(writeJson(Json(std::string("\xff\xfe"))), JsonInvalidUtf8);
  Json badKey = Json::object();
  // 0xc3 announces a two-byte character but 0x28 is no continuation byte. Keys must be refused
  // just as string values are.
  badKey[std::string("\xc3\x28")] = 1;
  EXPECT_THROW(writeJson(badKey), JsonInvalidUtf8);
  EXPECT_THROW(writeJson(Json(std::numeric_limits<double>::quiet_NaN())), JsonError);
  EXPECT_THROW(writeJson(Json(std::numeric_limits<double>::infinity())), JsonError);
}

TEST(JsonCodec, ReaderTopLevelRule) {
  EXPECT_EQ(readJson("42", JsonTopLevel::anyValue), Json(42));
  EXPECT_EQ(readJson(" \"t\" ", JsonTopLevel::anyValue), Json("t"));
  EXPECT_EQ(readJson("null", JsonTopLevel::anyValue), Json(nullptr));
  for (const char* scalar : {"42", "\"t\"", "true", "null"}) {
    EXPECT_THROW(readJson(scalar, JsonTopLevel::containersOnly), JsonError) << scalar;
  }
  EXPECT_TRUE(readJson("[]", JsonTopLevel::containersOnly).is_array());
  EXPECT_TRUE(readJson("{\"a\":\"\\/\"}", JsonTopLevel::containersOnly).is_object());
  // The escaped slash that the writer produces must read back as a bare slash.
  EXPECT_EQ(readJson("{\"a\":\"\\/\"}", JsonTopLevel::containersOnly)["a"], "/");
}

TEST(JsonCodec, ReaderRefusesBadText) {
  for (const std::string& bad : {std::string("{"), std::string(""), std::string("[1,]"), std::string("{} x"),
                                 std::string("\"\xff\""), std::string("[\"\\ud800\"]")}) {
    EXPECT_THROW(readJson(bad, JsonTopLevel::anyValue), JsonError) << bad;
  }
}

// Reader failures end up in replies to the page: their descriptions are valid UTF-8 and never quote the
// input (here marked "zq"), also when the input is cut inside a UTF-8 sequence.
TEST(JsonCodec, ReaderFailuresAreDescribedWithoutTheInput) {
  // A complete two-byte character; a further 0xd8 after it is the start of a second one that is
  // cut off.
  const std::string alef = "\xd8\xa7";
  for (const std::string& bad :
       {"{\"zq\":\"" + alef + "\xd8", "[\"zq" + alef + "\xd8\"]", std::string("{\"zq\":tru"), std::string("[\"zq\",]"),
        std::string("zq"), std::string("\xd8\"zq\""), std::string(600, '[') + "zq", std::string("[\"zq\\ud800\"]"),
        std::string("{\"zq\":1} zq")}) {
    try {
      readJson(bad, JsonTopLevel::anyValue);
      // ADD_FAILURE records the failure without throwing, so the remaining inputs still run.
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const JsonError& error) {
      const std::string description = error.what();
      EXPECT_TRUE(isValidUtf8(description)) << description;
      EXPECT_EQ(description.find("zq"), std::string::npos) << description;
      // writeJson throws on malformed UTF-8, so this proves that the description can be sent in a
      // reply.
      EXPECT_NO_THROW(writeJson(Json(description)));
    }
  }
  // This failure arises after a successful parse, a different path from those in the loop.
  try {
    readJson("42", JsonTopLevel::containersOnly);
    ADD_FAILURE() << "a bare number accepted";
  } catch (const JsonError& error) {
    EXPECT_TRUE(isValidUtf8(error.what()));
  }
}

TEST(JsonCodec, NestingIsBounded) {
  // Exactly 512 levels, the deepest nesting accepted.
  const std::string fine = std::string(kJsonMaximumDepth, '[') + std::string(kJsonMaximumDepth, ']');
  EXPECT_NO_THROW(readJson(fine, JsonTopLevel::anyValue));
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_THROW(readJson(deep, JsonTopLevel::anyValue), JsonError);
  // Brackets inside texts do not count.
  EXPECT_NO_THROW(readJson("[\"" + std::string(1000, '[') + "\"]", JsonTopLevel::anyValue));
}

TEST(JsonCodec, RoundTripsThroughTheWriter) {
  // 1e21 lies beyond the integer shortcut and is written with an exponent, while 12345678901234
  // stays an integer. The escapes are decoded on parsing, so é is written raw and only the slash
  // and the control character are escaped again.
  const Json value = Json::parse(R"({"s":"a\/b \u00e9 \u0001","n":[-1,0.5,1e21,12345678901234],"o":{}})");
  EXPECT_EQ(readJson(writeJson(value), JsonTopLevel::anyValue), value);
}

TEST(JsonCodec, IntegersWithoutFraction) {
  long long out = 0;
  EXPECT_TRUE(jsonInteger(Json(2), out));
  EXPECT_EQ(out, 2);
  EXPECT_TRUE(jsonInteger(Json(2.0), out));
  EXPECT_FALSE(jsonInteger(Json(2.5), out));
  EXPECT_FALSE(jsonInteger(Json(true), out));
  EXPECT_FALSE(jsonInteger(Json("2"), out));
  // 1e300 has no fractional part but is outside the 64-bit range, as is the unsigned maximum
  // below; the text "2" is not converted.
  EXPECT_FALSE(jsonInteger(Json(1e300), out));
  EXPECT_FALSE(jsonInteger(Json(std::uint64_t{18446744073709551615ULL}), out));
}

}  // namespace
}  // namespace quorvel::platform
