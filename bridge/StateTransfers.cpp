// The state transfers' place at the router, and the other parts' branches.
#include "bridge/StateTransfers.h"

namespace quorvel::bridge {

// Ties message names to member functions: two tables pair each name with a member pointer, and a
// loop hands the router one small callback per row. The constructor does this for the state
// transfers as soon as they exist, while the services get their branches only when routeThrough is
// called. The callbacks hold a plain pointer to their object, so it must stay at its address for
// as long as the router can call them.
StateTransfers::StateTransfers(MessageRouter& page, StateDatabase& database, BridgeServices& services)
    : page_(page), database_(database), services_(services) {
  // The handlers are private, so their pointers have to be taken inside a member such as this one.
  // A new row needs a handler with exactly this signature.
  const std::pair<const char*, void (StateTransfers::*)(const ScriptMessage&)> branches[] = {
      {"saveState", &StateTransfers::handleSaveState},
      {"beginStatePatch", &StateTransfers::handleBeginStatePatch},
      {"statePatchPart", &StateTransfers::handleStatePatchPart},
      {"commitStatePatch", &StateTransfers::handleCommitStatePatch},
      {"loadStatePage", &StateTransfers::handleLoadStatePage},
      {"cancelPagedLoad", &StateTransfers::handleCancelPagedLoad},
      {"loadStateFragment", &StateTransfers::handleLoadStateFragment},
      {"finishPagedLoad", &StateTransfers::handleFinishPagedLoad},
  };
  for (const auto& entry : branches) {
    const auto branch = entry.second;  // a plain copy: clang 14 cannot capture a structured binding
    // Capturing the member pointer by value matters because the table is local and gone once the
    // constructor returns, long before a message arrives. For "saveState" the call becomes
    // this->handleSaveState(message).
    page_.route(entry.first, [this, branch](const ScriptMessage& message) { (this->*branch)(message); });
  }
}

void BridgeServices::routeThrough(MessageRouter& router) {
  const std::pair<const char*, void (BridgeServices::*)(const ScriptMessage&)> branches[] = {
      {"approvalAsset", &BridgeServices::approvalAsset}, {"schoolWebsite", &BridgeServices::schoolWebsite},
      {"pdfReadiness", &BridgeServices::pdfReadiness},   {"nativeDocument", &BridgeServices::nativeDocument},
      {"nativeExport", &BridgeServices::nativeExport},   {"prepareMonthPurge", &BridgeServices::prepareMonthPurge},
      {"backupNow", &BridgeServices::backupNow},         {"backupFolder", &BridgeServices::backupFolder},
      {"reportsFolder", &BridgeServices::reportsFolder}, {"listReports", &BridgeServices::listReports},
      {"openReport", &BridgeServices::openReport},       {"pdfDiagnostics", &BridgeServices::pdfDiagnostics},
  };
  // Calling this twice on one router would hand it all twelve names again.
  for (const auto& entry : branches) {
    const auto branch = entry.second;
    router.route(entry.first, [this, branch](const ScriptMessage& message) { (this->*branch)(message); });
  }
}

}  // namespace quorvel::bridge
