// The display-free decisions of the shell: where the app view may go, what the relay's envelope becomes,
// how a quit request is decided and what a page's panels show.
#include <gtest/gtest.h>

#include "platform/JsonCodec.h"
#include "platform/UnicodeText.h"
#include "shell/AppWebView.h"
#include "shell/PagePanels.h"
#include "shell/QuitGuard.h"

namespace quorvel::shell {
namespace {

TEST(AppViewNavigation, OnlyFilesInsideTheWebFolder) {
  const std::filesystem::path root = "/opt/Quorvel App.app/Contents/Resources/web";
  struct Case {
    const char* uri;
    bool allowed;
  };
  const Case cases[] = {
      {"file:///opt/Quorvel%20App.app/Contents/Resources/web/index.html", true},
      {"file:///opt/Quorvel%20App.app/Contents/Resources/web/index.html?x=1#top", true},
      {"file:///opt/Quorvel%20App.app/Contents/Resources/web/assets/../index.html", true},
      {"file:///opt/Quorvel%20App.app/Contents/Resources/web/../../Resources/AppIcon.png", false},
      {"file:///opt/Quorvel%20App.app/Contents/Resources/web%2F..%2Fsecret", false},
      {"file:///opt/Quorvel%20App.app/Contents/Resources/web", false},
      {"file:///opt/Quorvel%20App.app/Contents/Resources/web/", false},
      {"file:///opt/Quorvel%20App.app/Contents/Resources/web2/index.html", false},
      {"https://example.org/index.html", false},
      {"about:blank", false},
      {"data:text/html,<p>x</p>", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(appViewMayNavigate(c.uri, root), c.allowed) << c.uri;
  EXPECT_FALSE(appViewMayNavigate("file:///opt/x/index.html", std::filesystem::path()));
}

TEST(RelayEnvelope, BecomesATopFrameMessageOfTheView) {
  int view = 0;
  const auto message = scriptMessageFromRelay(
      R"({"name":"saveState","href":"file:///w/web/index.html","body":{"mode":"school","n":[1,true,null]}})", &view);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->name, "saveState");
  EXPECT_EQ(message->body, nlohmann::json::parse(R"({"mode":"school","n":[1,true,null]})"));
  EXPECT_EQ(message->webView, &view);
  EXPECT_TRUE(message->isMainFrame);
  EXPECT_EQ(message->frameURL, "file:///w/web/index.html");

  const auto noBody = scriptMessageFromRelay(R"({"name":"pdfReadiness","href":"file:///w/web/index.html"})", &view);
  ASSERT_TRUE(noBody);
  EXPECT_TRUE(noBody->body.is_null());

  for (const char* bad : {"", "[]", "\"saveState\"", R"({"name":"saveState"})", R"({"name":1,"href":"file:///"})",
                          R"({"name":"saveState","href":{}})"}) {
    EXPECT_FALSE(scriptMessageFromRelay(bad, &view)) << bad;
  }
}

// A lone half of a UTF-16 pair, as the engine's JSON text writes it, reaches the handler as ill-formed
// UTF-8 (the bytes a generalized UTF-8 writer gives the half) instead of losing the whole message.
TEST(RelayEnvelope, LoneSurrogatesArriveAsIllFormedTextNotAsALostMessage) {
  int view = 0;
  const std::string noncharacter = "\xef\xb7\x90";  // U+FDD0, the first stand-in the reader could use
  struct Case {
    const char* name;
    std::string body;               // the body's JSON text as the engine writes it
    nlohmann::json::string_t text;  // the text "t" of the body as the handler gets it
  };
  const Case cases[] = {
      {"a lone high half", R"({"t":"a\ud83d"})", "a\xed\xa0\xbd"},
      {"a lone low half", R"({"t":"\ude00b"})",
       "\xed\xb8\x80"
       "b"},
      {"a high half before another escape", R"({"t":"\ud83d\u0041"})",
       "\xed\xa0\xbd"
       "A"},
      {"two high halves", R"({"t":"\ud83d\ud83d\ude00"})", "\xed\xa0\xbd\xf0\x9f\x98\x80"},
      {"a whole pair stays one character", R"({"t":"\ud83d\ude00"})", "\xf0\x9f\x98\x80"},
      {"an escaped backslash is no escape", R"({"t":"\\ud83d"})", "\\ud83d"},
      {"the text already holds a stand-in", R"({"t":")" + noncharacter + R"(\udfff"})", noncharacter + "\xed\xbf\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = scriptMessageFromRelay(
        R"({"name":"nativeDocument","href":"file:///w/web/index.html","body":)" + c.body + "}", &view);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->body.at("t").get<std::string>(), c.text);
  }
  const auto inAKey = scriptMessageFromRelay(
      R"({"name":"pdfReadiness","href":"file:///w/web/index.html","body":{"k\udc00":["\ud800",1]}})", &view);
  ASSERT_TRUE(inAKey);
  EXPECT_EQ(inAKey->body, (nlohmann::json{{"k\xed\xb0\x80", {"\xed\xa0\x80", 1}}}));
  EXPECT_FALSE(platform::isValidUtf8(inAKey->body.items().begin().key()));
}

// An envelope nested deeper than the native side's JSON reader takes (512 levels, the envelope's own
// object counted) is refused as that reader refuses it, with lone halves or without; one at the limit is
// delivered whole. 100,000 levels must neither reach the handler nor end the application.
TEST(RelayEnvelope, NestingBeyondTheReadersDepthIsRefused) {
  int view = 0;
  const auto envelope = [](int levels, const std::string& text) {
    const std::string body = std::string(levels, '[') + '"' + text + '"' + std::string(levels, ']');
    return R"({"name":"nativeDocument","href":"file:///w/web/index.html","body":)" + body + "}";
  };
  const int fits = platform::kJsonMaximumDepth - 1;  // the body's levels under the envelope's object
  for (const std::string text : {"a", "a\\ud83d", "{[{[\\\"]]"}) {
    SCOPED_TRACE(text);
    const auto atLimit = scriptMessageFromRelay(envelope(fits, text), &view);
    ASSERT_TRUE(atLimit);
    const nlohmann::json* inner = &atLimit->body;
    for (int level = 0; level < fits; ++level) inner = &inner->at(0);
    EXPECT_TRUE(inner->is_string());
    EXPECT_FALSE(scriptMessageFromRelay(envelope(fits + 1, text), &view));
    EXPECT_FALSE(scriptMessageFromRelay(envelope(100'000, text), &view));
  }
}

// A web process that ends again and again is replaced at most once per spacing: the first ending reloads at
// once, an ending soon after the reload waits for the rest of the spacing, endings while a reload waits
// add none, and an ending after a quiet spell reloads at once again.
TEST(ReloadPacing, AtMostOneReloadPerSpacing) {
  using namespace std::chrono_literals;
  using Clock = ReloadPacer::Clock;
  ReloadPacer pacer(5s);
  const Clock::time_point start{};
  EXPECT_EQ(pacer.ended(start), Clock::duration::zero());
  EXPECT_EQ(pacer.ended(start + 10ms), std::nullopt);  // the reload has not run yet
  pacer.reloaded(start + 20ms);
  EXPECT_EQ(pacer.ended(start + 1s), Clock::duration(4s + 20ms));
  EXPECT_EQ(pacer.ended(start + 2s), std::nullopt);
  EXPECT_EQ(pacer.ended(start + 3s), std::nullopt);
  pacer.reloaded(start + 5s + 20ms);

  // For a minute, an ending 50 ms after every reload: a reload at 0 s and then one every 5 s up to 60 s,
  // thirteen in all, not a thousand.
  ReloadPacer crashing(5s);
  Clock::time_point now = start;
  std::vector<Clock::time_point> reloads;
  while (now < start + 60s) {
    if (const auto wait = crashing.ended(now)) {
      now += *wait;
      crashing.reloaded(now);
      reloads.push_back(now);
    }
    now += 50ms;  // the new process starts and ends again
  }
  ASSERT_EQ(reloads.size(), 13u);
  for (std::size_t i = 1; i < reloads.size(); ++i) EXPECT_EQ(reloads[i] - reloads[i - 1], Clock::duration(5s));

  EXPECT_EQ(pacer.ended(start + 5min), Clock::duration::zero());
}

// The log line after an ending of the web process: the engine's reason, where its messages went, whether
// the kernel logs a fault, and what becomes of a core dump under each kind of kernel pattern and core size
// limit. (The rows' kernels log no faults.)
TEST(WebProcessEndingNote, SaysWhyAndWhereACrashLeftItsTraces) {
  using Reason = WebProcessEnding::Reason;
  const platform::CrashTraces plain{"core", 0, "/home/u/.xsession-errors", "/home/u", true};
  EXPECT_EQ(webProcessEndingNote({Reason::crashed, 0}, plain),
            "The page's web process ended: it crashed or was killed (the engine tells no more); the page is loaded "
            "again. The engine's own messages about it go to the application's standard error: "
            "/home/u/.xsession-errors. The kernel log (dmesg) names the thread and the library of a fault. Core dumps "
            "(kernel pattern 'core', size limit 0 bytes): none is written.");

  struct Case {
    WebProcessEnding ending;
    platform::CrashTraces traces;
    std::string reason;  // what follows "ended: " up to "; the page"
    std::string rest;    // what follows the standard error's sentence
  };
  const Case cases[] = {
      {{Reason::exceededMemoryLimit, 1},
       {"|/usr/lib/systemd/systemd-coredump %P %u %g %s %t %c %h", 0, "socket:[4711]", "/"},
       "the engine ended it for exceeding its memory limit",
       "Core dumps (kernel pattern '|/usr/lib/systemd/systemd-coredump %P %u %g %s %t %c %h', size limit 0 bytes): "
       "handed to the system's crash collector /usr/lib/systemd/systemd-coredump."},
      {{Reason::other, 7},
       {"core.%p", std::nullopt, "/dev/null", "/home/u/work"},
       "the engine gave the reason 7",
       "Core dumps (kernel pattern 'core.%p', size limit unlimited): written in the web process's working folder: "
       "inside the engine's sandbox (its default) that is the sandbox's own, discarded with it; without the "
       "sandbox it is /home/u/work."},
      {{Reason::crashed, 0},
       {"/var/crash/core.%e.%p", 4096, "/dev/null", "/"},
       "it crashed or was killed (the engine tells no more)",
       "Core dumps (kernel pattern '/var/crash/core.%e.%p', size limit 4096 bytes): written at that path as the "
       "web process sees it: inside the engine's sandbox (its default) only a folder that the sandbox shares with "
       "the system keeps it."},
      {{Reason::crashed, 0},
       {"", 0, "", ""},
       "it crashed or was killed (the engine tells no more)",
       "Core dumps: the kernel's pattern could not be read."},
  };
  for (const Case& c : cases) {
    const std::string note = webProcessEndingNote(c.ending, c.traces);
    const std::string told =
        c.traces.standardError.empty()
            ? "The application's standard error is closed, so the engine's own messages about it are lost. "
            : "The engine's own messages about it go to the application's standard error: " + c.traces.standardError +
                  ". ";
    EXPECT_EQ(note, "The page's web process ended: " + c.reason + "; the page is loaded again. " + told + c.rest);
  }
}

TEST(QuitDecision, FirstRuleThatAppliesDecides) {
  struct Case {
    QuitFacts facts;
    QuitDecision expected;
  };
  const Case cases[] = {
      {{0, false, false}, QuitDecision::quitNow},
      {{1, false, false}, QuitDecision::refuseExportBusy},
      {{1, true, true}, QuitDecision::refuseExportBusy},
      {{0, true, true}, QuitDecision::quitNow},  // a paged load quits at once, even after a failed patch
      {{0, false, true}, QuitDecision::askUnsavedChanges},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decideQuit(c.facts), c.expected)
        << c.facts.activeExports << " " << c.facts.pagedLoadRunning << " " << c.facts.patchOpenOrFailed;
  }
}

// A page's confirmation says yes only through its button «نعم»: Return (the default button) and closing it
// say no; an alert has its one button.
TEST(PagePanels, AConfirmationAnswersYesOnlyByItsFirstButton) {
  const AlertContent confirmation = pagePanelContent(true, "هل تريد المتابعة؟");
  EXPECT_EQ(confirmation.title, "تأكيد");
  EXPECT_EQ(confirmation.message, "هل تريد المتابعة؟");
  EXPECT_EQ(confirmation.buttons, (std::vector<std::string>{"نعم", "لا"}));
  EXPECT_EQ(confirmation.buttons.at(confirmation.defaultButton), "لا");
  EXPECT_TRUE(confirmationAnswer(0));
  for (int button : {1, -1}) EXPECT_FALSE(confirmationAnswer(button)) << button;

  const AlertContent alert = pagePanelContent(false, "تم الحفظ");
  EXPECT_EQ(alert.title, "تنبيه");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"حسنًا"}));
  EXPECT_EQ(alert.defaultButton, 0);
}

}  // namespace
}  // namespace quorvel::shell
