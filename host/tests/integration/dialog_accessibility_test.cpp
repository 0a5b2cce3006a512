// The host's message dialogs as a screen reader gets them: the real host in this process, with its
// accessibility bridge on, read from outside over AT-SPI by a reader process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "host_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Starts the reader, keeps this process's main loop turning so that the bridge answers it, and
// returns what it read.
std::optional<json> read_dialog_from_outside() {
  const std::string pid = std::to_string(getpid());
  gchar* argv[] = {const_cast<gchar*>(VELMORA_ATSPI_READER), const_cast<gchar*>(pid.c_str()), nullptr};
  GPid reader = 0;
  gint out = -1;
  if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &reader, nullptr,
                                &out, nullptr, nullptr)) {
    return std::nullopt;
  }
  struct Exit {
    bool done = false;
    gint status = 0;
  } exit;
  g_child_watch_add(reader, [](GPid pid, gint status, gpointer data) {
    *static_cast<Exit*>(data) = {true, status};
    g_spawn_close_pid(pid);
  }, &exit);
  spin_until([&] { return exit.done; }, 30000);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out);
  if (!exit.done || !g_spawn_check_wait_status(exit.status, nullptr)) return std::nullopt;
  json read = json::parse(text, nullptr, false);
  return read.is_discarded() ? std::nullopt : std::optional<json>(read);
}

GtkDialog* shown_message_dialog() {
  GtkDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) found = GTK_DIALOG(item->data);
  }
  g_list_free(windows);
  return found;
}

class DialogForScreenReader : public HostFixture {};

TEST_F(DialogForScreenReader, IsNamedByItsTitleWithButtonsThatSayWhatTheyDo) {
  ASSERT_EQ(g_getenv("NO_AT_BRIDGE"), nullptr) << "run without NO_AT_BRIDGE: the bridge is what is tested";
  struct Case {
    const char* script;
    const char* name;
    json buttons;  // in the order shown
  };
  const Case cases[] = {
      {"window.confirm('Send an SOS? This reports a critical emergency at the given location.',"
       " { title: 'Emergency SOS', okLabel: 'Send SOS', cancelLabel: \"Don't send\" });",
       "Emergency SOS", {"Don't send", "Send SOS"}},
      {"window.confirm('Tuma SOS? Hii inaripoti dharura ya hatari kubwa mahali palipotajwa.',"
       " { title: 'SOS ya dharura', okLabel: 'Tuma SOS', cancelLabel: 'Usitume' });",
       "SOS ya dharura", {"Usitume", "Tuma SOS"}},
      // A notice the page does not name is the product's, never the toolkit's "Information".
      {"window.alert('Saved.');", "VELMORA", {"OK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(run(std::string(c.script) + " return true;").ok);
    ASSERT_TRUE(spin_until([] { return shown_message_dialog() != nullptr; }));
    std::optional<json> read = read_dialog_from_outside();
    ASSERT_TRUE(read.has_value()) << "no dialog of this process on the accessibility bus";
    EXPECT_EQ((*read)["role"], "alert") << read->dump();
    EXPECT_EQ((*read)["name"], c.name) << read->dump();
    EXPECT_EQ((*read)["buttons"], c.buttons) << read->dump();
    gtk_dialog_response(shown_message_dialog(), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(spin_until([] { return shown_message_dialog() == nullptr; }));
  }
}

}  // namespace
}  // namespace velmora::testing
