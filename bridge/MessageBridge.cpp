// The seam between the page and the native side: the message gate, routing by name, the reply call and
// the page notice.
#include <string_view>

#include "app/AttendanceAppDelegate.h"
#include "platform/Bundle.h"
#include "platform/FileURL.h"
#include "platform/JsonCodec.h"

namespace quorvel::app {

std::optional<std::filesystem::path> AttendanceAppDelegate::resourceFolder() const {
  if (resourceFolderOverride) return *resourceFolderOverride;
  return platform::bundleResourceFolder();
}

// The prefix test is on text after dot segments are resolved, so ".../web2/x.html" fails it.
bool AttendanceAppDelegate::passesMessageGate(const bridge::ScriptMessage& message) const {
  if (message.webView == nullptr || message.webView != webView.get()) return false;
  if (!message.isMainFrame) return false;
  if (!message.frameURL) return false;
  const auto framePath = platform::standardizedFilePath(*message.frameURL);
  if (!framePath) return false;
  const auto resources = resourceFolder();
  if (!resources) return false;
  const std::string webRoot = (*resources / "web").lexically_normal().string();
  const std::string prefix = webRoot.ends_with('/') ? webRoot : webRoot + "/";
  return framePath->string().starts_with(prefix);
}

void AttendanceAppDelegate::userContentController(const bridge::ScriptMessage& message) {
  if (!passesMessageGate(message)) return;
  using Branch = void (AttendanceAppDelegate::*)(const bridge::ScriptMessage&);
  struct Route {
    std::string_view name;
    Branch branch;
  };
  // The registered names in the order they are compared. A name without a branch here is dropped like an
  // unknown one until its work exists.
  static constexpr Route kRoutes[] = {
      {"approvalAsset", &AttendanceAppDelegate::handleShellServiceMessage},
      {"schoolWebsite", &AttendanceAppDelegate::handleShellServiceMessage},
      {"saveState", &AttendanceAppDelegate::handleSaveState},
      {"beginStatePatch", &AttendanceAppDelegate::handleBeginStatePatch},
      {"statePatchPart", &AttendanceAppDelegate::handleStatePatchPart},
      {"commitStatePatch", &AttendanceAppDelegate::handleCommitStatePatch},
      {"loadStatePage", &AttendanceAppDelegate::handleLoadStatePage},
      {"cancelPagedLoad", &AttendanceAppDelegate::handleCancelPagedLoad},
      {"loadStateFragment", &AttendanceAppDelegate::handleLoadStateFragment},
      {"finishPagedLoad", &AttendanceAppDelegate::handleFinishPagedLoad},
      {"pdfReadiness", &AttendanceAppDelegate::handlePDFReadiness},
      {"nativeDocument", &AttendanceAppDelegate::handleNativeDocument},
      {"nativeExport", &AttendanceAppDelegate::handleShellServiceMessage},
      {"prepareMonthPurge", &AttendanceAppDelegate::handleShellServiceMessage},
      {"backupNow", &AttendanceAppDelegate::handleShellServiceMessage},
      {"backupFolder", &AttendanceAppDelegate::handleShellServiceMessage},
      {"reportsFolder", &AttendanceAppDelegate::handleShellServiceMessage},
      {"listReports", &AttendanceAppDelegate::handleShellServiceMessage},
      {"openReport", &AttendanceAppDelegate::handleShellServiceMessage},
      {"pdfDiagnostics", &AttendanceAppDelegate::handleShellServiceMessage},
  };
  for (const Route& route : kRoutes) {
    if (route.name != message.name) continue;
    if (route.branch != nullptr) (this->*route.branch)(message);
    return;
  }
}

void AttendanceAppDelegate::sendJS(const std::string& function, const nlohmann::json& payload) {
  std::string json;
  try {
    json = platform::writeJson(payload);
  } catch (const platform::JsonError&) {
    return;  // not serialisable: nothing is sent and nobody is told
  }
  if (!webView) return;
  webView->evaluateScript("window." + function + "(" + json + ");");
}

void AttendanceAppDelegate::notify(const std::string& message, const std::string& level) {
  sendJS("receiveNativePDFStatus", nlohmann::json{{"message", message}, {"level", level}});
}

}  // namespace quorvel::app
