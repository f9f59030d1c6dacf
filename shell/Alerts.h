#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorvel::shell {

// What a modal alert shows. The window title lets the user (and the end-to-end harness) tell alerts
// apart; the buttons read right to left in the order given. Return answers the default button, which
// also has the focus when the alert opens.
struct AlertContent {
  std::string title;
  std::string message;
  std::string informativeText;  // may be empty
  std::vector<std::string> buttons;
  bool error = false;     // the error style (icon and accessible role)
  int defaultButton = 0;  // index into `buttons`
};

// Shows the alert modal to the main window when there is one (else on its own, keeping the application
// alive while it is shown) and returns at once. `answered` runs exactly once on the main loop with the
// index of the pressed button, or -1 when the alert was closed without a button (Escape, window closed).
// Returns the alert's GtkWindow*, valid until `answered` has run.
void* showAlert(const AlertContent& content, std::function<void(int button)> answered);

// The window that page panels and alerts belong to; null before the main window exists.
void setMainWindow(void* gtkWindow);
void* mainWindow();

}  // namespace quorvel::shell
