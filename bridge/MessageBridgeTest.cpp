/*
 * Checks how message bodies are read, which messages the router lets through and where they go,
 * what text reaches the page, and how failures are worded for it. The router tests share a
 * fixture: a temporary folder laid out like a bundle, and a recording page sink set on the router.
 * They pass a hand-built message to the gate or the routing, or call a reply method, then compare
 * the branches that ran or the scripts the recorder kept. The failure tests throw real exceptions,
 * so the choice of wording by dynamic type is exercised as well.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <new>
#include <system_error>

#include "bridge/MessageBody.h"
#include "bridge/MessageRouter.h"
#include "bridge/PageFailure.h"
#include "platform/JsonCodec.h"
#include "storage/QuorvelStorageFailure.h"
#include "tests/support/PageRecorder.h"
#include "tests/support/TestSupport.h"

namespace quorvel::bridge {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The numbers sit at the edges of a signed 64-bit integer: 1e19 and 18446744073709551615 lie above
// its maximum of 9223372036854775807, while -9223372036854775808 is exactly its minimum and is
// still accepted.
TEST(MessageBody, KeyTypes) {
  const json body = json::parse(R"({"t":"x","n":5,"f":5.0,"h":2.5,"big":1e19,"neg":-9223372036854775808,
    "u":18446744073709551615,"b":true,"z":0,"o":{},"a":[],"nul":null})");
  EXPECT_EQ(MessageBody::text(body, "t"), "x");
  EXPECT_EQ(MessageBody::text(body, "n"), std::nullopt);  // a number is not a text
  EXPECT_EQ(MessageBody::integer(body, "n"), 5);
  // A floating value counts as an integer when it has no fraction, so 5.0 reads as 5 while 2.5
  // below gives nothing.
  EXPECT_EQ(MessageBody::integer(body, "f"), 5);
  EXPECT_EQ(MessageBody::integer(body, "h"), std::nullopt);
  EXPECT_EQ(MessageBody::integer(body, "big"), std::nullopt);
  EXPECT_EQ(MessageBody::integer(body, "neg"), INT64_MIN);
  EXPECT_EQ(MessageBody::integer(body, "u"), std::nullopt);
  EXPECT_EQ(MessageBody::integer(body, "b"), std::nullopt);
  EXPECT_EQ(MessageBody::boolean(body, "b"), true);
  EXPECT_EQ(MessageBody::boolean(body, "z"), std::nullopt);  // 0 is no Boolean
  // Where boolean() keeps "not a Boolean" apart as nullopt, flag() folds it into false.
  EXPECT_FALSE(MessageBody::flag(body, "z"));
  EXPECT_NE(MessageBody::objectValue(body, "o"), nullptr);
  EXPECT_EQ(MessageBody::objectValue(body, "a"), nullptr);
  EXPECT_EQ(MessageBody::text(body, "missing"), std::nullopt);
}

// One value that is not a text refuses the whole map, not just its own key, so a good "token"
// beside "extra":1 is no help. The cancel and finish handlers of the paged load read their bodies
// this way and ignore a refused one.
TEST(MessageBody, TextMapRefusesAnyOtherValue) {
  EXPECT_TRUE(MessageBody::textMap(json::parse(R"({"token":"a","mode":"school"})")).has_value());
  EXPECT_FALSE(MessageBody::textMap(json::parse(R"({"token":5})")).has_value());
  EXPECT_FALSE(MessageBody::textMap(json::parse(R"({"token":"a","extra":1})")).has_value());
  EXPECT_FALSE(MessageBody::textMap(json::parse(R"({"token":"a","extra":null})")).has_value());
  EXPECT_FALSE(MessageBody::textMap(json::parse(R"(["token"])")).has_value());
  EXPECT_FALSE(MessageBody::textMap(json("token")).has_value());
}

// Members are initialised in declaration order, and bundle is built from dir, so dir has to stay
// above it.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bundle / "Resources" / "web");
    // The override keeps the gate from asking for the bundle of the test executable, which has
    // nothing to do with this temporary folder.
    router.setResourceFolder(bundle / "Resources");
    router.setPageSink(page);
  }
  // Fills in the router's own sink and the main-frame mark, so the URL alone decides whether the
  // unchanged message passes. Tests then spoil one condition at a time.
  ScriptMessage messageFrom(const std::string& url) const {
    return ScriptMessage{"pdfDiagnostics", json::object(), router.pageSink(), true, url};
  }
  test::TempDir dir;
  fs::path bundle = dir / "QuorvelApp.app" / "Contents";
  // Held by the test and by the router together, so the recorded scripts can be read straight from
  // the test.
  std::shared_ptr<test::PageRecorder> page = std::make_shared<test::PageRecorder>();
  MessageRouter router;
};

// Each case changes one thing in a message that would pass. For "web2" the path
// ".../web2/index.html" does not start with ".../web/"; "/sub/../" resolves to the web folder
// itself, which is refused because it is no file inside the folder; "%2e%2e" must be decoded
// before dot segments are resolved, or it would look like an ordinary folder name.
TEST_F(BridgeTest, GateAdmitsOnlyTheAppPagesTopFrame) {
  const std::string web = "file://" + (bundle / "Resources" / "web").string();
  struct Case {
    const char* name;
    std::function<void(ScriptMessage&)> change;
    bool passes;
  };
  // Same type as the page's sink but another object: the gate compares addresses, so this one is a
  // stranger.
  test::PageRecorder other;
  const Case cases[] = {
      {"the page itself", [](ScriptMessage&) {}, true},
      {"a page in a sub-folder", [&](ScriptMessage& m) { m.frameURL = web + "/sub/page.html"; }, true},
      {"query and fragment", [&](ScriptMessage& m) { m.frameURL = web + "/index.html?x=1#top"; }, true},
      {"another web view", [&](ScriptMessage& m) { m.webView = &other; }, false},
      {"a web view that is gone", [](ScriptMessage& m) { m.webView = nullptr; }, false},
      {"an embedded frame", [](ScriptMessage& m) { m.isMainFrame = false; }, false},
      {"no URL", [](ScriptMessage& m) { m.frameURL.reset(); }, false},
      {"not a file URL", [](ScriptMessage& m) { m.frameURL = "https://example.org/index.html"; }, false},
      {"a sibling folder named web2", [&](ScriptMessage& m) { m.frameURL = web + "2/index.html"; }, false},
      {"the web folder itself", [&](ScriptMessage& m) { m.frameURL = web; }, false},
      {"the web folder with a trailing slash", [&](ScriptMessage& m) { m.frameURL = web + "/"; }, false},
      {"the web folder as a dot segment", [&](ScriptMessage& m) { m.frameURL = web + "/."; }, false},
      {"the web folder through a sub-folder", [&](ScriptMessage& m) { m.frameURL = web + "/sub/../"; }, false},
      {"dot segments leaving the folder", [&](ScriptMessage& m) { m.frameURL = web + "/../secret.html"; }, false},
      {"escaped dot segments", [&](ScriptMessage& m) { m.frameURL = web + "/%2e%2e/secret.html"; }, false},
      {"a remote host",
       [&](ScriptMessage& m) { m.frameURL = "file://evil.example" + (bundle / "Resources/web/index.html").string(); },
       false},
  };
  for (const auto& c : cases) {
    // Built afresh for each case, so a change made by one cannot leak into the next.
    ScriptMessage message = messageFrom(web + "/index.html");
    c.change(message);
    EXPECT_EQ(router.passesMessageGate(message), c.passes) << c.name;
  }
}

TEST_F(BridgeTest, NoResourceFolderClosesTheGate) {
  // This stores an override that holds no folder, which differs from having no override:
  // resourceFolder() returns nothing instead of falling back to the running bundle.
  router.setResourceFolder(std::nullopt);
  const auto message = messageFrom("file://" + (bundle / "Resources/web/index.html").string());
  EXPECT_FALSE(router.passesMessageGate(message));
}

TEST_F(BridgeTest, UnknownNamesAreDroppedSilently) {
  std::vector<std::string> served;
  router.route("saveState", [&](const ScriptMessage& m) { served.push_back(m.name); });
  auto message = messageFrom("file://" + (bundle / "Resources/web/index.html").string());
  // Names are compared exactly, so a change of case is an unknown name. "backupNow" is different:
  // it is a registered name, but no branch was given for it here, and it is dropped in the same
  // way.
  for (const std::string name : {"SaveState", "savestate", "unknown", "", "backupNow"}) {
    message.name = name;
    message.body = json{{"data", "{}"}, {"mode", "school"}};
    router.userContentController(message);
  }
  EXPECT_TRUE(page->scripts.empty());
  EXPECT_TRUE(served.empty());
}

// The two messages carry different bodies, so the single recorded {"n":1} shows which one got
// through; the second comes from an embedded frame.
TEST_F(BridgeTest, ARegisteredNameReachesItsBranchOnlyThroughTheGate) {
  std::vector<std::string> served;
  router.route("saveState", [&](const ScriptMessage& m) { served.push_back(m.body.dump()); });
  auto message = messageFrom("file://" + (bundle / "Resources/web/index.html").string());
  message.name = "saveState";
  message.body = json{{"n", 1}};
  router.userContentController(message);
  message.isMainFrame = false;
  message.body = json{{"n", 2}};
  router.userContentController(message);
  EXPECT_EQ(served, std::vector<std::string>{R"({"n":1})"});
  // Registering a misspelt name throws at once, whereas a message with such a name is dropped in
  // silence.
  EXPECT_THROW(router.route("SaveState", [](const ScriptMessage&) {}), std::invalid_argument);
}

// Object keys come out in sorted order, so "n" stands before "ok" although it was given last, and
// "/" is written as "\/". A bare text is a valid payload too.
TEST_F(BridgeTest, ReplyScriptIsTheCompactPayload) {
  router.sendJS("receiveNativeSaveStatus", json{{"mode", "school"}, {"ok", true}, {"path", "a/b"}, {"n", 3}});
  router.sendJS("receiveText", json("just text"));
  ASSERT_EQ(page->scripts.size(), 2u);
  EXPECT_EQ(page->scripts[0], R"(window.receiveNativeSaveStatus({"mode":"school","n":3,"ok":true,"path":"a\/b"});)");
  EXPECT_EQ(page->scripts[1], R"(window.receiveText("just text");)");
}

// JSON has no form for NaN, so the writer gives no text and sendJS returns before it reaches the
// page.
TEST_F(BridgeTest, UnserialisablePayloadSendsNothing) {
  router.sendJS("receiveX", json{{"nan", std::nan("")}});
  EXPECT_TRUE(page->scripts.empty());
}

// A text that is not UTF-8 (a failure text quoting a path or the system's bytes) does not cost the reply:
// it goes with each bad sequence replaced by U+FFFD.
TEST_F(BridgeTest, TextsThatAreNotUtf8AreRepairedNotDropped) {
  // The count of replacements matters: two stray bytes give two U+FFFD, the cut-off sequence e2 82
  // gives one, and the three bytes of the surrogate give three. The literal before "b" is split
  // because a hex escape takes in every hex digit that follows, and "b" is one.
  const std::pair<std::string, std::string> cases[] = {
      {"\xff\xfe", "\uFFFD\uFFFD"},
      {"قاعدة \xd8", "قاعدة \uFFFD"},
      {"a\xe2\x82"
       "b",
       "a\uFFFDb"},
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"ok ا", "ok ا"},
  };
  for (const auto& [sent, received] : cases) {
    page->clear();
    // The text is also used as an object key, so the repair has to reach keys as well as values.
    router.sendJS("receiveNativeModeError", json{{"mode", "school"}, {"error", sent}, {sent, {sent}}});
    const auto replies = page->replies();
    ASSERT_EQ(replies.size(), 1u) << received;
    EXPECT_EQ(replies[0].payload, (json{{"mode", "school"}, {"error", received}, {received, {received}}})) << received;
  }
}

// Comparing the whole payload makes an extra key fail the test, not only a missing one.
TEST_F(BridgeTest, NoticeHasExactlyMessageAndLevel) {
  router.notify("حُفظ", "success");
  const auto replies = page->replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].function, "receiveNativePDFStatus");
  EXPECT_EQ(replies[0].payload, (json{{"message", "حُفظ"}, {"level", "success"}}));
}

TEST(PageFailure, ThePageSeesArabicTextsAlwaysValidUtf8) {
  const auto storageFailure = storage::QuorvelStorageFailure::verification("تغيرت القاعدة");
  EXPECT_EQ(pageFailureText(storageFailure, "تعذر الحفظ: "), "تعذر الحفظ: " + storageFailure.description());
  EXPECT_EQ(pageFailureText(storageFailure), storageFailure.description());

  // Takes the reader's own wording from a real failure, so the table below compares with what the
  // reader says and not with a copied sentence.
  const auto jsonFailure = [] {
    try {
      platform::readJson("{", platform::JsonTopLevel::containersOnly);
    } catch (const platform::JsonError& error) {
      return std::string(error.what());
    }
    return std::string();
  }();
  // The system's own (English) text of a failure never reaches the page.
  const struct {
    const char* name;
    std::function<void()> fail;
    std::string text;
  } cases[] = {
      {"disk full", [] { throw std::system_error(ENOSPC, std::generic_category(), "write /tmp/x"); },
       "مساحة القرص غير كافية"},
      {"no permission",
       [] { throw fs::filesystem_error("open", "/tmp/x", std::error_code(EACCES, std::generic_category())); },
       "لا توجد صلاحية للوصول إلى الملف أو المجلد"},
      {"missing", [] { throw std::system_error(ENOENT, std::system_category(), "stat /tmp/x"); },
       "الملف أو المجلد غير موجود"},
      {"other errno", [] { throw std::system_error(EIO, std::generic_category(), "read /tmp/x"); },
       "تعذر الوصول إلى الملف على القرص"},
      {"no memory", [] { throw std::bad_alloc(); }, "الذاكرة المتاحة غير كافية"},
      {"anything else", [] { throw std::runtime_error("open /tmp/\xff\xfe.sqlite"); }, "حدث خطأ غير متوقع"},
      {"JSON reader", [] { platform::readJson("{", platform::JsonTopLevel::containersOnly); }, jsonFailure},
  };
  for (const auto& c : cases) {
    try {
      c.fail();
      // A case that returns without throwing would otherwise pass unnoticed, since the comparison
      // sits in the handler.
      ADD_FAILURE() << c.name << " did not fail";
    } catch (const std::exception& error) {
      // The exception is caught by reference, which keeps its dynamic type; pageFailureText relies
      // on that to tell the kinds apart.
      EXPECT_EQ(pageFailureText(error, "تعذر الحفظ: "), "تعذر الحفظ: " + c.text) << c.name;
    }
  }
  // An empty text would make the JSON reader's case compare the lead-in alone.
  EXPECT_FALSE(jsonFailure.empty());

  // A storage message that quotes bytes from outside still gives a text the reply can carry.
  const auto rawBytes = storage::QuorvelStorageFailure::sqlite("open /tmp/\xff\xfe.sqlite");
  const std::string text = pageFailureText(rawBytes, "تعذر الحفظ: ");
  // EF BF BD is U+FFFD in UTF-8, once for each of the two bad bytes; the rest of the message stays
  // as it was.
  EXPECT_EQ(text, "تعذر الحفظ: " + std::string(storage::QuorvelStorageFailure::prefix(rawBytes.kind())) +
                      "open /tmp/\xEF\xBF\xBD\xEF\xBF\xBD.sqlite");
  test::PageRecorder page;
  MessageRouter router;
  // The recorder lives on the stack, so the shared pointer gets a deleter that does nothing. It is
  // declared before the router and therefore outlives it.
  router.setPageSink(std::shared_ptr<PageSink>(&page, [](PageSink*) {}));
  router.sendJS("receiveNativeSaveStatus", json{{"error", text}});
  EXPECT_EQ(page.scripts.size(), 1u);
}

}  // namespace
}  // namespace quorvel::bridge
