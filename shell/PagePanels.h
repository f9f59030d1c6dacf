#pragma once

#include <string>

#include "shell/Alerts.h"

namespace quorvel::shell {

// Answers a web view's panel requests: a file input with an open dialog (several files exactly when the
// input allows it), alert() with a one-button alert and confirm() with a two-button alert on the main
// window (true exactly for the first button, "نعم"). prompt() and the leave-page question keep the
// engine's own behaviour. `webView` is a WebKitWebView*.
void attachPagePanels(void* webView);

// The alert that answers a page's alert() or confirm() with `message`. A confirmation's default button
// (Return, and the focus) is "لا": a page asks before it replaces or removes data, and no key alone may
// say yes to that.
AlertContent pagePanelContent(bool confirmation, const std::string& message);

// The page's answer to a confirmation ended by `button` (-1 when it was closed without one).
bool confirmationAnswer(int button);

}  // namespace quorvel::shell
