#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/ScriptMessage.h"

namespace quorvel::bridge {

// The seam between the page and the native side: the message gate, routing by name, the reply call and the
// page notice. It knows the names the page may post; each part of the native side registers the branches it
// serves. A message that fails the gate, carries an unknown name or a name nobody serves yet is dropped
// without a reply (the silent rule). Main thread only.
class MessageRouter {
 public:
  using Branch = std::function<void(const ScriptMessage&)>;

  // The twenty names the page may post, in the order the app web view registers its handlers for them:
  // the one list of them (routing looks a name up among the branches, so its order has no visible effect).
  static const std::vector<std::string_view>& registeredNames();

  // Serves one registered name; a later registration of the same name replaces the earlier one. Throws
  // std::invalid_argument for a name the page never posts.
  void route(std::string_view name, Branch branch);

  // Receives every script message of the page: the message gate, then routing by name. Never throws: a
  // branch's own failure is its reply to make.
  void userContentController(const ScriptMessage& message) const;

  // The message gate: only the app page's sink, its top frame, showing a file inside the bundle's "web"
  // folder may speak to the native side.
  bool passesMessageGate(const ScriptMessage& message) const;

  // Calls the page's reply function with the payload: "window." + name + "(" + JSON + ");". Sends nothing
  // when the payload cannot be serialised or no page is set; never reports a failure.
  void sendJS(const std::string& function, const nlohmann::json& payload) const;
  // A user-visible page notice through "receiveNativePDFStatus" with exactly "message" and "level".
  void notify(const std::string& message, const std::string& level) const;

  // The app page's sink. Gate condition 1 compares the message's web view with this object.
  void setPageSink(std::shared_ptr<PageSink> sink) { page_ = std::move(sink); }
  const PageSink* pageSink() const { return page_.get(); }
  // The bundle's resource folder; by default the running executable's bundle.
  void setResourceFolder(std::optional<std::filesystem::path> folder) { resourceFolderOverride_ = std::move(folder); }
  std::optional<std::filesystem::path> resourceFolder() const;

 private:
  std::shared_ptr<PageSink> page_;
  std::optional<std::optional<std::filesystem::path>> resourceFolderOverride_;
  std::map<std::string, Branch, std::less<>> branches_;
};

}  // namespace quorvel::bridge
