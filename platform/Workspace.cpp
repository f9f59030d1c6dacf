/*
 * Opens files, folders and addresses through GIO, and asks the file manager over D-Bus to select a
 * file. The open calls are synchronous and end in openAddress. A reveal is a chain of main-loop
 * callbacks: revealInFileManager, onSessionBus, onShowItemsAnswered. One heap-allocated
 * RevealRequest passes along it, and a failure at either callback falls back to opening the parent
 * folder.
 */
#include "platform/Workspace.h"

#include <gio/gio.h>

namespace quorvel::platform {

namespace {

// Percent-encodes as it converts, so "May report.pdf" ends in "May%20report.pdf". The GLib string
// is copied before it is freed.
std::string fileURI(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  std::string text(uri);
  g_free(uri);
  g_object_unref(file);
  return text;
}

struct RevealRequest {
  std::filesystem::path file;
};

void openFolderOf(const RevealRequest& request) { openWithDefaultApplication(request.file.parent_path()); }

void onShowItemsAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return;
  }
  g_error_free(error);
  // Reached on any call error, including no answer within the 5000 ms given to the call.
  openFolderOf(*request);
}

void onSessionBus(GObject*, GAsyncResult* result, gpointer data) {
  // Owns the request again, so the early return frees it; on success release() hands it to the
  // next callback.
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    g_error_free(error);
    openFolderOf(*request);
    return;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  // The builder copies the string, so the temporary URI may die here. g_variant_new then consumes
  // the builder, which needs no clearing.
  g_variant_builder_add(&uris, "s", fileURI(request->file).c_str());
  // Without a registered file manager the call fails at once (no auto-start without a service file).
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, onShowItemsAnswered, request.release());
  g_object_unref(bus);
}

}  // namespace

bool openWithDefaultApplication(const std::filesystem::path& path) { return openAddress(fileURI(path)); }

bool openAddress(const std::string& uri) {
  GError* error = nullptr;
  const bool started = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error) != FALSE;
  if (error != nullptr) g_error_free(error);
  return started;
}

void revealInFileManager(const std::filesystem::path& file) {
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, onSessionBus, new RevealRequest{file});
}

}  // namespace quorvel::platform
