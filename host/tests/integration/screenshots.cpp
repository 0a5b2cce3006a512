// Screenshots of the real window, signed in as a dispatcher, in both languages, to check the
// layout by eye at the desktop's text scaling factor and window scale:
//   VELMORA_SCREENSHOTS=/tmp/shots GDK_DPI_SCALE=1.5 scripts/desktop-session.sh \
//     build/host/tests/velmora_session_tests --gtest_filter=Screenshots.*
// (GDK_SCALE=2 for a window scale of 2). Not part of `make test`: it checks nothing by itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host_fixture.hpp"
#include "page_script.hpp"
#include "sandbox_process.hpp"

namespace velmora::testing {
namespace {

class Screenshots : public HostFixture {
 protected:
  void SetUp() override {
    if (g_getenv("VELMORA_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VELMORA_SCREENSHOTS names no folder";
    ASSERT_TRUE(port_is_free(kSandboxPort)) << "port " << kSandboxPort << " on 127.0.0.1 is taken";
    std::string error;
    sandbox_ = std::make_unique<Sandbox>();
    ASSERT_TRUE(sandbox_->start(error)) << error;
    HostFixture::SetUp();
  }
  void TearDown() override {
    if (app_) invoke("keychain_delete", {{"user", "default"}});
    HostFixture::TearDown();
    sandbox_.reset();
  }

  // The window as the X server holds it, at its device scale.
  void save(const std::string& name) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window()));
    g_autoptr(GdkPixbuf) shot =
        gdk_pixbuf_get_from_window(surface, 0, 0, gdk_window_get_width(surface), gdk_window_get_height(surface));
    ASSERT_NE(shot, nullptr);
    g_autofree gchar* path = g_build_filename(g_getenv("VELMORA_SCREENSHOTS"), (name + ".png").c_str(), nullptr);
    ASSERT_TRUE(gdk_pixbuf_save(shot, path, "png", nullptr, nullptr)) << path;
  }

  std::unique_ptr<Sandbox> sandbox_;
};

TEST_F(Screenshots, OfTheMainScreensInBothLanguages) {
  g_mkdir_with_parents(g_getenv("VELMORA_SCREENSHOTS"), 0700);
  gtk_window_present(window());
  spin_for(1500);
  save("en-signin");
  ScriptResult signed_in = run(sign_in_script("+254700100002") + "return await waitFor(userName, 'the frame');", 30000);
  ASSERT_TRUE(signed_in.ok) << signed_in.error;
  const char* screens[][2] = {{"dashboard", "#/"},        {"report", "#/report"}, {"incidents", "#/incidents"},
                              {"dispatch", "#/dispatch"}, {"alerts", "#/alerts"}, {"notifications", "#/notifications"},
                              {"settings", "#/settings"}};
  for (const char* language : {"en", "sw"}) {
    ASSERT_TRUE(run(std::string("localStorage.setItem('velmora.language', '") + language +
                    "'); window.dispatchEvent(new StorageEvent('storage', { key: 'velmora.language' })); return true;")
                    .ok);
    for (const auto& [name, route] : screens) {
      ASSERT_TRUE(run(std::string("location.hash = '") + route + "'; return true;").ok);
      spin_for(2000);
      save(std::string(language) + "-" + name);
    }
  }
}

}  // namespace
}  // namespace velmora::testing
