// The file manager and default applications as the desktop provides them: a private session bus with a
// file-manager service of the test's own, and a default application that records what it was asked to
// open (a desktop entry chosen through the user's mimeapps.list).
#include <gtest/gtest.h>

#include <gio/gio.h>

#include "platform/Workspace.h"
#include "tests/support/TestSupport.h"

namespace quorvel::platform {
namespace {

namespace fs = std::filesystem;

using test::iterateMainLoopUntil;

// Declares just the one method the reveal calls; its argument types must match the "(ass)" tuple
// sent by onSessionBus.
constexpr const char* kFileManagerInterface =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/></method>"
    "</interface></node>";

// Each test runs against its own temporary home, XDG variables and session bus, so neither the
// user's settings nor a real file manager takes part. Results come back by two routes: `shown` for
// D-Bus calls, and opened.log for launched programs.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home / "data/applications");
    fs::create_directories(home / "config");
    // Appends its first argument as one line, so a launch can be checked from this process by
    // reading the log.
    test::writeText(home / "fake-open.sh", "#!/bin/sh\necho \"$1\" >> '" + (home / "opened.log").string() + "'\n");
    // The desktop entry executes the script directly, so it needs the execute permission.
    fs::permissions(home / "fake-open.sh", fs::perms::owner_all);
    test::writeText(home / "data/applications/quorvel-fake-open.desktop",
                    "[Desktop Entry]\nType=Application\nName=Fake\nExec=" + (home / "fake-open.sh").string() +
                        " %u\nMimeType=application/pdf;inode/directory;text/csv;\n");
    // The entries name the desktop file by its file name; the two must stay the same for the
    // default to be found.
    test::writeText(home / "config/mimeapps.list",
                    "[Default Applications]\napplication/pdf=quorvel-fake-open.desktop\n"
                    "inode/directory=quorvel-fake-open.desktop\ntext/csv=quorvel-fake-open.desktop\n");
    bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    // Also points the session bus address in the environment at the new daemon, so it must come
    // before the first g_bus_get of a test.
    g_test_dbus_up(bus);
  }
  void TearDown() override {
    g_test_dbus_down(bus);
    g_object_unref(bus);
  }
  // Empty until the first launch creates the log. The program runs as a separate process, so tests
  // poll this instead of reading it once.
  std::string opened() const { return fs::exists(home / "opened.log") ? test::readText(home / "opened.log") : ""; }
  // Registers a file manager on the private bus that records the URIs of every ShowItems call.
  void startFileManager() {
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kFileManagerInterface, nullptr);
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer data) {
          GVariantIter* uris = nullptr;
          const char* startup = nullptr;
          // "as" yields an iterator that must be freed, while "&s" borrows the text from the
          // parameters. The strings are therefore copied into `shown` before the handler returns.
          g_variant_get(parameters, "(as&s)", &uris, &startup);
          const char* uri = nullptr;
          while (g_variant_iter_next(uris, "&s", &uri)) static_cast<std::vector<std::string>*>(data)->push_back(uri);
          g_variant_iter_free(uris);
          // An empty reply still has to be sent: without it the caller would time out and open the
          // folder as well.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr,
        nullptr,
        {}};
    // The handler receives &shown as its data and runs on the main loop, so calls are recorded
    // only while a test iterates that loop, and `shown` needs no lock. The object is registered
    // before the name is requested, so it can answer as soon as the name is owned.
    g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, &shown,
                                      nullptr, nullptr);
    g_bus_own_name_on_connection(connection, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                 nullptr, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    g_object_unref(connection);
  }

  // Declared first because the variables below build their values from it; on destruction they are
  // restored before the directory goes.
  test::TempDir home{"quorvel-desktop-"};
  test::ScopedEnvironmentVariable data{"XDG_DATA_HOME", (home / "data").string()};
  test::ScopedEnvironmentVariable config{"XDG_CONFIG_HOME", (home / "config").string()};
  // Keeps the system's shared MIME database reachable, which GIO uses to tell a file's type from
  // its name.
  test::ScopedEnvironmentVariable dataDirs{"XDG_DATA_DIRS", "/usr/share"};
  GTestDBus* bus = nullptr;
  std::vector<std::string> shown;
};

TEST_F(WorkspaceTest, RevealAsksTheFileManagerToSelectTheFile) {
  startFileManager();
  fs::create_directories(home / "Reports");
  test::writeText(home / "Reports/May report.pdf", "%PDF");
  revealInFileManager(home / "Reports/May report.pdf");
  ASSERT_TRUE(iterateMainLoopUntil([&] { return !shown.empty(); }));
  // The space must arrive as %20, since ShowItems takes URIs and not paths.
  EXPECT_EQ(shown, (std::vector<std::string>{"file://" + (home / "Reports/May%20report.pdf").string()}));
  EXPECT_EQ(opened(), "");
}

TEST_F(WorkspaceTest, WithoutAFileManagerRevealOpensTheFolder) {
  fs::create_directories(home / "Reports");
  // The file is never created: the fallback needs only its parent folder, which does exist.
  revealInFileManager(home / "Reports/missing.log");
  ASSERT_TRUE(iterateMainLoopUntil([&] { return !opened().empty(); }));
  EXPECT_EQ(opened(), (home / "Reports").string() + "\n");
}

TEST_F(WorkspaceTest, OpenUsesTheDefaultApplicationAndSaysWhenThereIsNone) {
  test::writeText(home / "list.csv", "a,b\n");
  EXPECT_TRUE(openWithDefaultApplication(home / "list.csv"));
  ASSERT_TRUE(iterateMainLoopUntil([&] { return !opened().empty(); }));
  EXPECT_EQ(opened(), (home / "list.csv").string() + "\n");
  // No default application is set up for this file's type, so the launch must report false.
  test::writeText(home / "unknown.qzx9", "\x01\x02\x03");
  EXPECT_FALSE(openWithDefaultApplication(home / "unknown.qzx9"));
}

}  // namespace
}  // namespace quorvel::platform
