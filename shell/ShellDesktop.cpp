#include "shell/ShellDesktop.h"

#include <gtk/gtk.h>

#include "platform/Workspace.h"
#include "shell/WebsitePanel.h"

namespace quorvel::shell {
namespace {
constexpr const char* kSaveTitle = "حفظ الملف";
}  // namespace

ShellDesktop::ShellDesktop(std::shared_ptr<WebsitePanel> website) : website_(std::move(website)) {}

void ShellDesktop::openFolder(const std::filesystem::path& folder) { platform::openWithDefaultApplication(folder); }

void ShellDesktop::revealFile(const std::filesystem::path& file) { platform::revealInFileManager(file); }

bool ShellDesktop::openWithDefaultApplication(const std::filesystem::path& file) {
  return platform::openWithDefaultApplication(file);
}

void ShellDesktop::chooseSaveLocation(const std::string& proposedName, const std::filesystem::path& startFolder,
                                      std::function<void(std::optional<std::filesystem::path>)> chosen) {
  // Not transient for the main window: the dialog stands on its own and the page stays usable.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(kSaveTitle, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_create_folders(chooser, TRUE);  // GTK 4 always asks before replacing a file
  GFile* folder = g_file_new_for_path(startFolder.c_str());
  gtk_file_chooser_set_current_folder(chooser, folder, nullptr);
  g_object_unref(folder);
  gtk_file_chooser_set_current_name(chooser, proposedName.c_str());
  auto* callback = new std::function<void(std::optional<std::filesystem::path>)>(std::move(chosen));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* self, int response, gpointer data) {
                     std::unique_ptr<std::function<void(std::optional<std::filesystem::path>)>> done(
                         static_cast<std::function<void(std::optional<std::filesystem::path>)>*>(data));
                     std::optional<std::filesystem::path> location;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(self))) {
                         if (char* path = g_file_get_path(file)) {
                           location = std::filesystem::path(path);
                           g_free(path);
                         }
                         g_object_unref(file);
                       }
                     }
                     g_object_unref(self);  // the reference taken when the dialog was made
                     (*done)(location);
                   }),
                   callback);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void ShellDesktop::showSchoolWebsite() {
  if (website_) website_->show();
}

}  // namespace quorvel::shell
