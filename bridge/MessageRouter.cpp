#include "bridge/MessageRouter.h"
#include "bridge/ReplyText.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Bundle.h"
#include "platform/FileURL.h"
#include "platform/JsonCodec.h"

namespace quorvel::bridge {

const std::vector<std::string_view>& MessageRouter::registeredNames() {
  static const std::vector<std::string_view> names = {
      "saveState",         "beginStatePatch", "statePatchPart",    "commitStatePatch", "loadStatePage",
      "loadStateFragment", "cancelPagedLoad", "finishPagedLoad",   "nativeExport",     "nativeDocument",
      "pdfReadiness",      "backupNow",       "prepareMonthPurge", "backupFolder",     "reportsFolder",
      "listReports",       "openReport",      "pdfDiagnostics",    "schoolWebsite",    "approvalAsset",
  };
  return names;
}

void MessageRouter::route(std::string_view name, Branch branch) {
  const auto& names = registeredNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    throw std::invalid_argument("the page never posts \"" + std::string(name) + "\"");
  }
  branches_.insert_or_assign(std::string(name), std::move(branch));
}

std::optional<std::filesystem::path> MessageRouter::resourceFolder() const {
  if (resourceFolderOverride_) return *resourceFolderOverride_;
  return platform::bundleResourceFolder();
}

// The prefix test is on text after dot segments are resolved, so ".../web2/x.html" fails it.
bool MessageRouter::passesMessageGate(const ScriptMessage& message) const {
  if (message.webView == nullptr || message.webView != page_.get()) return false;
  if (!message.isMainFrame) return false;
  if (!message.frameURL) return false;
  const auto framePath = platform::standardizedFilePath(*message.frameURL);
  if (!framePath) return false;
  const auto resources = resourceFolder();
  if (!resources) return false;
  const std::string webRoot = (*resources / "web").lexically_normal().string();
  const std::string prefix = webRoot.ends_with('/') ? webRoot : webRoot + "/";
  // A standardised path has no trailing "/", so the web folder itself (".../web/") is not inside itself.
  std::string path = framePath->string();
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path.starts_with(prefix);
}

void MessageRouter::userContentController(const ScriptMessage& message) const {
  if (!passesMessageGate(message)) return;
  const auto branch = branches_.find(message.name);
  if (branch != branches_.end() && branch->second) branch->second(message);
}

void MessageRouter::sendJS(const std::string& function, const nlohmann::json& payload) const {
  // A failure text may quote bytes from outside that are not UTF-8; the reply still goes, with those
  // bytes replaced, so the page is never left waiting for an answer.
  const auto json = replyJson(payload);
  if (!json) return;  // not serialisable: nothing is sent and nobody is told
  if (!page_) return;
  page_->evaluateScript("window." + function + "(" + *json + ");");
}

void MessageRouter::notify(const std::string& message, const std::string& level) const {
  sendJS("receiveNativePDFStatus", nlohmann::json{{"message", message}, {"level", level}});
}

}  // namespace quorvel::bridge
