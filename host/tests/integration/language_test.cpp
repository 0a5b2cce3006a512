#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "host_fixture.hpp"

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
    HostFixture::TearDown();
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
      if (saved_[i]) g_setenv(kVariables[i], saved_[i]->c_str(), TRUE);
      else g_unsetenv(kVariables[i]);
    }
  }

  std::array<std::optional<std::string>, 4> saved_;
};

GtkDialog* open_message_dialog() {
  GtkDialog* found = nullptr;
  spin_until([&] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) found = GTK_DIALOG(item->data);
    }
    g_list_free(windows);
    return found != nullptr;
  });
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

}  // namespace
}  // namespace velmora::testing
