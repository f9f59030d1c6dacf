#include "shell/AppWebView.h"

#include <webkit/webkit.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "platform/FileIO.h"
#include "platform/FileURL.h"
#include "platform/JsonCodec.h"
#include "platform/StartTimeline.h"
#include "platform/gui/PageTimes.h"
#include "shell/PagePanels.h"

namespace quorvel::shell {

namespace {

// The isolated world of the message handlers; no page script runs in it.
constexpr const char* kBridgeWorld = "quorvel-bridge";
// The key that marks a window message as one for the relay.
constexpr const char* kRelayKey = "quorvelBridgeMessage";

std::string jsonNames(const std::vector<std::string>& names) { return nlohmann::json(names).dump(); }

// The page's world: window.webkit.messageHandlers.<name>.postMessage(body) for each registered name.
std::string shimScript(const std::vector<std::string>& names) {
  return std::string(
             "(function () {\n"
             "  'use strict';\n"
             "  var names = ") +
         jsonNames(names) +
         ";\n"
         "  var handlers = {};\n"
         "  names.forEach(function (name) {\n"
         "    handlers[name] = Object.freeze({ postMessage: function (body) {\n"
         "      var message = { " +
         kRelayKey +
         ": name };\n"
         "      if (body !== undefined) message.body = body;\n"
         "      window.postMessage(message, '*');\n"
         "    } });\n"
         "  });\n"
         "  Object.defineProperty(window, 'webkit', {\n"
         "    value: Object.freeze({ messageHandlers: Object.freeze(handlers) }), writable: false, configurable: false\n"
         "  });\n"
         "})();\n";
}

// The bridge world, top frame only: forwards messages that this very window posted to itself.
std::string relayScript(const std::vector<std::string>& names) {
  return std::string(
             "(function () {\n"
             "  'use strict';\n"
             "  var handlers = window.webkit && window.webkit.messageHandlers;\n"
             "  var names = ") +
         jsonNames(names) +
         ";\n"
         "  if (!handlers) return;\n"
         "  window.addEventListener('message', function (event) {\n"
         "    if (event.source !== window) return;\n"
         "    var data = event.data;\n"
         "    if (!data || typeof data !== 'object') return;\n"
         "    var name = data." +
         kRelayKey +
         ";\n"
         "    if (typeof name !== 'string' || names.indexOf(name) < 0) return;\n"
         "    var envelope = { name: name, href: String(window.location.href) };\n"
         "    if (Object.prototype.hasOwnProperty.call(data, 'body')) envelope.body = data.body;\n"
         "    handlers[name].postMessage(envelope);\n"
         "  });\n"
         "})();\n";
}

void addScript(WebKitUserContentManager* manager, const std::string& source, WebKitUserScriptInjectionTime when,
               const char* world) {
  WebKitUserScript* script =
      world != nullptr
          ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, world, nullptr,
                                             nullptr)
          : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

struct AppWebView::Signals {
  AppWebView* self;
  std::filesystem::path webRoot;
  Callbacks callbacks;
  bool loadFailed = false;
  ReloadPacer pacer{kReloadSpacing};
  guint pacedReload = 0;  // the timeout source of a reload that waits, or 0
};

namespace {

void onScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  auto* signals = static_cast<AppWebView::Signals*>(data);
  char* json = jsc_value_to_json(value, 0);
  if (json == nullptr) return;
  auto message = scriptMessageFromRelay(json, static_cast<const bridge::PageSink*>(signals->self));
  g_free(json);
  if (message && signals->callbacks.message) signals->callbacks.message(*message);
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* signals = static_cast<AppWebView::Signals*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
      if (uri != nullptr && appViewMayNavigate(uri, signals->webRoot)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: webkit_policy_decision_ignore(decision); return TRUE;
    default: return FALSE;  // responses: the engine's default (show what it can show)
  }
}

GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }  // no popups

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  static_cast<AppWebView::Signals*>(data)->loadFailed = true;
  return TRUE;  // no engine error page
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* signals = static_cast<AppWebView::Signals*>(data);
  if (platform::startTimelineEnabled()) {
    static const char* const names[] = {"page-load-started", "page-load-redirected", "page-load-committed",
                                        "page-load-finished"};
    platform::markStart(names[event]);
  }
  if (event == WEBKIT_LOAD_STARTED) {
    signals->loadFailed = false;
    if (signals->callbacks.pageLeaving) signals->callbacks.pageLeaving();
  }
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (signals->loadFailed) {
    signals->loadFailed = false;
    return;
  }
  if (signals->callbacks.pageLoaded) signals->callbacks.pageLoaded();
}

void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  // An ending asked for by this program is no failure to report.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* signals = static_cast<AppWebView::Signals*>(data);
  signals->loadFailed = false;
  WebProcessEnding ending{WebProcessEnding::Reason::other, static_cast<int>(reason)};
  if (reason == WEBKIT_WEB_PROCESS_CRASHED) ending.reason = WebProcessEnding::Reason::crashed;
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) ending.reason = WebProcessEnding::Reason::exceededMemoryLimit;
  if (signals->callbacks.processTerminated) signals->callbacks.processTerminated(ending);
}

#if QUORVEL_TEST_HOOKS
// Test builds only: the scenario file named by QUORVEL_E2E_SCENARIO runs in the page's world at document
// end of the top frame. It reports with window.postMessage({quorvelE2E: text}); a relay of its own world
// hands the text to the native side, which writes "QUORVEL_E2E " + text as one line on standard output.
constexpr const char* kTestWorld = "quorvel-e2e";

void onTestReport(WebKitUserContentManager*, JSCValue* value, gpointer) {
  char* text = jsc_value_to_string(value);
  std::printf("QUORVEL_E2E %s\n", text);
  std::fflush(stdout);
  g_free(text);
}

void addTestScenario(WebKitUserContentManager* manager) {
  const char* file = std::getenv("QUORVEL_E2E_SCENARIO");
  if (file == nullptr || *file == '\0') return;
  std::string source;
  try {
    source = platform::readFile(file);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "QUORVEL_E2E_SCENARIO unreadable: %s: %s\n", file, error.what());
    return;
  }
  webkit_user_content_manager_register_script_message_handler(manager, "report", kTestWorld);
  g_signal_connect(manager, "script-message-received::report", G_CALLBACK(onTestReport), nullptr);
  addScript(manager,
            "window.addEventListener('message', function (event) {\n"
            "  if (event.source === window && event.data && typeof event.data.quorvelE2E === 'string')\n"
            "    window.webkit.messageHandlers.report.postMessage(event.data.quorvelE2E);\n"
            "});\n",
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kTestWorld);
  addScript(manager, source, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr);
}
#endif

// The start timeline (platform/StartTimeline.h): the paged load's first and last replies, and the page's own
// times once it has drawn the first completed load.
void markPagedLoad(WebKitWebView* view, const std::string& script) {
  static bool probed = false;
  if (script.starts_with("window.receiveNativePagedHeader(")) platform::markStart("load-header");
  if (!script.starts_with("window.receiveNativePagedComplete(")) return;
  platform::markStart("load-end");
  if (probed) return;
  probed = true;
  platform::gui::markPageTimesWhenDrawn(view);
}

}  // namespace

AppWebView::AppWebView(const std::vector<std::string>& handlerNames, std::filesystem::path webRoot, Callbacks callbacks)
    : signals_(new Signals{this, std::move(webRoot), std::move(callbacks)}) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
  // The page's date fields take their format from the web process's language, not from the page: with the
  // language of the machine (often C or en-US) they read month first, and mirrored in the right-to-left
  // page. A context of the page's own, in a language that writes day/month/year with the digits of the
  // reports, keeps them as the reports write dates (16/12/2026) on every machine.
  WebKitWebContext* context = webkit_web_context_new();
  const char* const languages[] = {"en-GB", nullptr};
  webkit_web_context_set_preferred_languages(context, languages);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session", session,
                                            "user-content-manager", manager, nullptr));
  g_object_unref(context);
  g_object_unref(session);
  g_object_ref_sink(view);
  view_ = view;
  manager_ = manager;  // the view holds its own reference too

  webkit_settings_set_enable_javascript(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);
  for (const std::string& name : handlerNames) {
    webkit_user_content_manager_register_script_message_handler(manager, name.c_str(), kBridgeWorld);
    const std::string signal = "script-message-received::" + name;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onScriptMessage), signals_);
  }
  addScript(manager, relayScript(handlerNames), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld);
  addScript(manager, shimScript(handlerNames), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr);
#if QUORVEL_TEST_HOOKS
  addTestScenario(manager);
#endif

  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), signals_);
  g_signal_connect(view, "create", G_CALLBACK(onCreate), signals_);
  g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), signals_);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), signals_);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), signals_);
  attachPagePanels(view);
}

AppWebView::~AppWebView() {
  if (signals_->pacedReload != 0) g_source_remove(signals_->pacedReload);
  g_signal_handlers_disconnect_by_data(view_, signals_);
  g_signal_handlers_disconnect_by_data(manager_, signals_);
  g_object_unref(manager_);
  g_object_unref(view_);
  delete signals_;
}

void AppWebView::addTopFrameScript(const std::string& source) {
  addScript(WEBKIT_USER_CONTENT_MANAGER(manager_), source, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr);
}

void AppWebView::loadFile(const std::filesystem::path& file) {
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (uri == nullptr) return;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), uri);
  g_free(uri);
}

void AppWebView::reload() { webkit_web_view_reload(WEBKIT_WEB_VIEW(view_)); }

void AppWebView::reloadAfterEnding() {
  const auto wait = signals_->pacer.ended(ReloadPacer::Clock::now());
  if (!wait) return;
  if (*wait == ReloadPacer::Clock::duration::zero()) {
    reload();
    signals_->pacer.reloaded(ReloadPacer::Clock::now());
    return;
  }
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
  signals_->pacedReload = g_timeout_add(
      static_cast<guint>(milliseconds),
      [](gpointer data) -> gboolean {
        auto* signals = static_cast<Signals*>(data);
        signals->pacedReload = 0;
        signals->self->reload();
        signals->pacer.reloaded(ReloadPacer::Clock::now());
        return G_SOURCE_REMOVE;
      },
      signals_);
}

std::optional<ReloadPacer::Clock::duration> ReloadPacer::ended(Clock::time_point now) {
  if (waiting_) return std::nullopt;
  waiting_ = true;
  if (!lastReload_ || now - *lastReload_ >= spacing_) return Clock::duration::zero();
  return *lastReload_ + spacing_ - now;
}

void ReloadPacer::reloaded(Clock::time_point now) {
  waiting_ = false;
  lastReload_ = now;
}

void AppWebView::evaluateScript(const std::string& script) {
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view_), script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  if (platform::startTimelineEnabled()) markPagedLoad(WEBKIT_WEB_VIEW(view_), script);
}

namespace {

// Lone UTF-16 surrogates. The page's strings are UTF-16 and may hold half of a pair; the engine's JSON text
// writes such a half as a \uD800-\uDFFF escape, which the JSON reader refuses, and the whole message
// would be lost without an answer. Each lone half becomes instead the three bytes a generalized UTF-8
// writer gives it (ED A0 80 for U+D800): the text reaches its handler as ill-formed UTF-8, which every
// handler refuses as bad input with its usual answer. The reader needs valid text, so the halves pass it
// as a stand-in: a noncharacter the text does not hold, followed by the four hex digits of the half.

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

struct EscapeScan {
  std::vector<std::pair<std::size_t, unsigned>> loneHalves;  // offset of the "\u" escape, code unit
  std::set<unsigned> noncharacters;                          // U+FDD0...U+FDEF written as escapes
};

EscapeScan scanEscapes(std::string_view text) {
  EscapeScan scan;
  std::optional<std::pair<std::size_t, unsigned>> high;  // a high half waiting for its low half
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] != '\\') {
      ++at;
      continue;
    }
    const bool unit = at + 5 < text.size() && text[at + 1] == 'u' && isHex(text[at + 2]) && isHex(text[at + 3]) &&
                      isHex(text[at + 4]) && isHex(text[at + 5]);
    if (!unit) {
      if (high) scan.loneHalves.push_back(*std::exchange(high, std::nullopt));
      at += 2;
      continue;
    }
    const auto code = static_cast<unsigned>(std::stoul(std::string(text.substr(at + 2, 4)), nullptr, 16));
    const bool follows = high && high->first + 6 == at;
    if (high && !(follows && code >= 0xDC00 && code <= 0xDFFF)) scan.loneHalves.push_back(*high);
    if (code >= 0xD800 && code <= 0xDBFF) {
      high = std::pair{at, code};
    } else {
      if (code >= 0xDC00 && code <= 0xDFFF && !follows) scan.loneHalves.emplace_back(at, code);
      if (code >= 0xFDD0 && code <= 0xFDEF) scan.noncharacters.insert(code);
      high.reset();
    }
    at += 6;
  }
  if (high) scan.loneHalves.push_back(*high);
  return scan;
}

std::string utf8Of(unsigned code) {  // three bytes, for code points of U+0800...U+FFFF (halves included)
  return {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
          static_cast<char>(0x80 | (code & 0x3F))};
}

std::string withHalvesRestored(const std::string& text, const std::string& standIn) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(standIn); at != std::string::npos; at = text.find(standIn, from)) {
    out.append(text, from, at - from);
    out += utf8Of(static_cast<unsigned>(std::stoul(text.substr(at + standIn.size(), 4), nullptr, 16)));
    from = at + standIn.size() + 4;
  }
  return out.append(text, from);
}

nlohmann::json restoreHalves(const nlohmann::json& value, const std::string& standIn) {
  if (value.is_string()) return withHalvesRestored(value.get<std::string>(), standIn);
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& element : value) out.push_back(restoreHalves(element, standIn));
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, member] : value.items())
      out[withHalvesRestored(key, standIn)] = restoreHalves(member, standIn);
    return out;
  }
  return value;
}

// Whether arrays and objects in the JSON text nest no deeper than the JSON reader of the native side takes
// (platform::kJsonMaximumDepth). Texts are skipped with their escapes; the text need not be valid JSON.
bool nestsWithinReaderDepth(std::string_view text) {
  int depth = 0;
  bool inText = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (inText) {
      if (c == '\\') ++at;  // the escaped character, whatever it is
      inText = c != '"';
    } else if (c == '"') {
      inText = true;
    } else if (c == '[' || c == '{') {
      if (++depth > platform::kJsonMaximumDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// The envelope's value, lone halves kept as ill-formed UTF-8; null when it is no JSON. An envelope nested
// deeper than the native side's JSON reader takes is refused as that reader refuses it, before it is
// parsed: the steps after the parse (restoring halves, copying the body) recurse once per level.
nlohmann::json parseEnvelope(const std::string& text) {
  if (!nestsWithinReaderDepth(text)) return nlohmann::json::value_t::discarded;
  const EscapeScan scan = scanEscapes(text);
  if (scan.loneHalves.empty()) return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  for (unsigned candidate = 0xFDD0; candidate <= 0xFDEF; ++candidate) {
    const std::string standIn = utf8Of(candidate);
    if (scan.noncharacters.contains(candidate) || text.find(standIn) != std::string::npos) continue;
    std::string rewritten;
    std::size_t from = 0;
    for (const auto& [at, code] : scan.loneHalves) {
      rewritten.append(text, from, at - from);
      rewritten += standIn + text.substr(at + 2, 4);
      from = at + 6;
    }
    rewritten.append(text, from);
    const auto parsed = nlohmann::json::parse(rewritten, nullptr, /*allow_exceptions=*/false);
    return parsed.is_discarded() ? parsed : restoreHalves(parsed, standIn);
  }
  return nlohmann::json::value_t::discarded;  // the text holds every stand-in: no way to keep the halves
}

}  // namespace

std::optional<bridge::ScriptMessage> scriptMessageFromRelay(const std::string& envelopeJSON, const void* view) {
  const auto envelope = parseEnvelope(envelopeJSON);
  if (!envelope.is_object()) return std::nullopt;
  const auto name = envelope.find("name");
  const auto href = envelope.find("href");
  if (name == envelope.end() || !name->is_string() || href == envelope.end() || !href->is_string()) return std::nullopt;
  bridge::ScriptMessage message;
  message.name = name->get<std::string>();
  const auto body = envelope.find("body");
  message.body = body != envelope.end() ? *body : nlohmann::json();
  message.webView = view;
  message.isMainFrame = true;
  message.frameURL = href->get<std::string>();
  return message;
}

namespace {

std::string endingReason(const WebProcessEnding& ending) {
  switch (ending.reason) {
    case WebProcessEnding::Reason::crashed: return "it crashed or was killed (the engine tells no more)";
    case WebProcessEnding::Reason::exceededMemoryLimit: return "the engine ended it for exceeding its memory limit";
    case WebProcessEnding::Reason::other: break;
  }
  return "the engine gave the reason " + std::to_string(ending.engineValue);
}

// What becomes of a core dump of the web process, by the kernel's pattern and the inherited limit.
std::string coreDumpFate(const platform::CrashTraces& traces) {
  const std::string& pattern = traces.corePattern;
  if (pattern.starts_with('|')) {
    const auto start = pattern.find_first_not_of(' ', 1);
    const std::string program =
        start == std::string::npos ? "" : pattern.substr(start, pattern.find(' ', start) - start);
    return "handed to the system's crash collector " + program;
  }
  if (traces.coreSizeLimit == 0) return "none is written";
  if (pattern.starts_with('/')) {
    return "written at that path as the web process sees it: inside the engine's sandbox (its default) only a "
           "folder that the sandbox shares with the system keeps it";
  }
  return "written in the web process's working folder: inside the engine's sandbox (its default) that is the "
         "sandbox's own, discarded with it; without the sandbox it is " +
         traces.workingFolder.string();
}

}  // namespace

std::string webProcessEndingNote(const WebProcessEnding& ending, const platform::CrashTraces& traces) {
  std::string note = "The page's web process ended: " + endingReason(ending) + "; the page is loaded again. ";
  note +=
      traces.standardError.empty()
          ? "The application's standard error is closed, so the engine's own messages about it are lost. "
          : "The engine's own messages about it go to the application's standard error: " + traces.standardError + ". ";
  if (traces.kernelLogsFaults) note += "The kernel log (dmesg) names the thread and the library of a fault. ";
  if (traces.corePattern.empty()) return note + "Core dumps: the kernel's pattern could not be read.";
  const std::string limit =
      traces.coreSizeLimit ? std::to_string(*traces.coreSizeLimit) + " bytes" : std::string("unlimited");
  return note + "Core dumps (kernel pattern '" + traces.corePattern + "', size limit " + limit +
         "): " + coreDumpFate(traces) + ".";
}

bool appViewMayNavigate(const std::string& uri, const std::filesystem::path& webRoot) {
  if (webRoot.empty()) return false;
  const auto path = platform::standardizedFilePath(uri);
  if (!path) return false;
  std::string prefix = webRoot.lexically_normal().string();
  if (!prefix.ends_with('/')) prefix += '/';
  return path->string().starts_with(prefix) && path->string().size() > prefix.size();
}

}  // namespace quorvel::shell
