#pragma once

namespace quorvel::shell {

// Answers a web view's panel requests: a file input with an open dialog (several files exactly when the
// input allows it), alert() with a one-button alert and confirm() with a two-button alert on the main
// window (true exactly for the first button, "نعم"). prompt() and the leave-page question keep the
// engine's own behaviour. `webView` is a WebKitWebView*.
void attachPagePanels(void* webView);

}  // namespace quorvel::shell
