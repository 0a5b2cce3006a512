#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "page_script.hpp"

namespace velmora::testing {
namespace {

// The desktop session of a Kiswahili speaker: only LANG says so, as a login manager sets it. The
// locale need not be generated on this machine: the host reads the language from the name alone.
class KiswahiliDesktop : public HostFixture {
 protected:
  static constexpr std::array<const char*, 4> kVariables{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

  void SetUp() override {
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
      const char* value = g_getenv(kVariables[i]);
      saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
      g_unsetenv(kVariables[i]);
    }
    g_setenv("LANG", "sw_KE.UTF-8", TRUE);
    HostFixture::SetUp();
  }

  void TearDown() override {
    // A language chosen in the app is kept in the shared web storage: the tests that follow read English.
    run("localStorage.removeItem('velmora.language'); return true;");
    HostFixture::TearDown();
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
      if (saved_[i]) g_setenv(kVariables[i], saved_[i]->c_str(), TRUE);
      else g_unsetenv(kVariables[i]);
    }
  }

  std::array<std::optional<std::string>, 4> saved_;
};

// The message dialog shown now, or null.
GtkDialog* open_message_dialog_now() {
  GtkDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) found = GTK_DIALOG(item->data);
  }
  g_list_free(windows);
  return found;
}

GtkDialog* open_message_dialog() {
  GtkDialog* found = nullptr;
  spin_until([&] { return (found = open_message_dialog_now()) != nullptr; });
  return found;
}

std::string button_label(GtkDialog* dialog, GtkResponseType response) {
  GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
  return button ? gtk_button_get_label(GTK_BUTTON(button)) : "";
}

TEST_F(KiswahiliDesktop, ThePageAndTheHostsDialogsSpeakKiswahili) {
  ScriptResult page = run(
      "for (let i = 0; i < 300 && !document.getElementById('signin-identifier'); i++)"
      "  await new Promise(r => setTimeout(r, 10));"
      "return { languages: navigator.languages, lang: document.documentElement.lang,"
      " send: document.querySelector('.signin-submit')?.textContent ?? null };");
  ASSERT_TRUE(page.ok) << page.error;
  EXPECT_EQ(page.value["languages"][0], "sw-KE") << page.value.dump();
  EXPECT_EQ(page.value["lang"], "sw");
  EXPECT_EQ(page.value["send"], "Nitumie nambari ya uthibitisho");

  ScriptResult asked = run("window.confirm('Tuma SOS?'); return true;");
  ASSERT_TRUE(asked.ok) << asked.error;
  GtkDialog* dialog = open_message_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(button_label(dialog, GTK_RESPONSE_OK), "_Sawa");
  EXPECT_EQ(button_label(dialog, GTK_RESPONSE_CANCEL), "_Ghairi");
  gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
}

// The texts of the panel shown after repeated crashes, shown here without crashing.
std::vector<std::string> crash_panel_texts(GtkWindow* window) {
  GtkStack* content = GTK_STACK(gtk_bin_get_child(GTK_BIN(window)));
  gtk_stack_set_visible_child_name(content, "crashed");
  std::vector<std::string> texts;
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_stack_get_visible_child(content)));
  for (GList* item = children; item != nullptr; item = item->next) {
    if (GTK_IS_LABEL(item->data)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(item->data)));
    if (GTK_IS_BUTTON(item->data)) texts.emplace_back(gtk_button_get_label(GTK_BUTTON(item->data)));
  }
  g_list_free(children);
  gtk_stack_set_visible_child_name(content, "page");
  return texts;
}

TEST_F(KiswahiliDesktop, TheHostsOwnTextsFollowTheLanguageChosenInTheApp) {
  RecordingNotificationServer server;
  ASSERT_TRUE(server.holds_name());
  struct Case {
    const char* choice;  // as the sign-in screen's language list offers it
    const char* ok;
    const char* cancel;
    const char* open;
    const char* try_again;
  };
  // English chosen on a Kiswahili desktop, then Kiswahili again.
  const Case cases[] = {
      {"en", "_OK", "_Cancel", "Open", "Try again"},
      {"sw", "_Sawa", "_Ghairi", "Fungua", "Jaribu tena"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    ScriptResult chosen = run(std::string(kPageHelpers) +
                              "const list = await waitFor(() => document.querySelector('select'), 'the language list');"
                              "list.value = " + nlohmann::json(c.choice).dump() + ";"
                              "list.dispatchEvent(new Event('change', { bubbles: true }));"
                              "await waitFor(() => document.documentElement.lang === list.value, 'the language');"
                              "return true;");
    ASSERT_TRUE(chosen.ok) << chosen.error;
    // The page has said it once the dialog it asks for next speaks it; the bridge keeps the order of calls.
    ASSERT_TRUE(run("window.confirm('?'); return true;").ok);
    GtkDialog* dialog = open_message_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(button_label(dialog, GTK_RESPONSE_OK), c.ok);
    EXPECT_EQ(button_label(dialog, GTK_RESPONSE_CANCEL), c.cancel);
    gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
    spin_until([] { return open_message_dialog_now() == nullptr; }, 2000);

    const std::size_t before = server.received().size();
    ASSERT_TRUE(invoke("plugin:notification|notify", {{"options", {{"title", "T"}, {"body", "B"}}}}).ok);
    ASSERT_TRUE(spin_until([&] { return server.received().size() > before; }));
    EXPECT_EQ(server.received().back().actions, std::vector<std::string>({"default", c.open}));

    const std::vector<std::string> panel = crash_panel_texts(window());
    ASSERT_EQ(panel.size(), 3u);
    EXPECT_EQ(panel[2], c.try_again);
  }
}

}  // namespace
}  // namespace velmora::testing
