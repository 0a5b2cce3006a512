// A signed-in session inside the host, against the sandbox server on the origin
// the embedded page was built for: sign-in through the real sign-in screen, the
// session restored from the Secret Service by a new host, and a live event
// reaching the desktop's notification server.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "browser_stub.hpp"
#include "host_fixture.hpp"
#include "page_script.hpp"
#include "sandbox_process.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

class HostSession : public HostFixture {
 protected:
  void SetUp() override {
    // A skipped run would look green: a taken port is a failure, with the reason.
    ASSERT_TRUE(port_is_free(kSandboxPort))
        << "port " << kSandboxPort << " on 127.0.0.1 is taken (is `make run` up?); the sandbox needs it";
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

  // A new host in this process: a new window and web view over the same stored data.
  void restart_host() {
    HostFixture::TearDown();
    HostFixture::SetUp();
  }

  std::unique_ptr<Sandbox> sandbox_;
};

TEST_F(HostSession, SignsInRestoresFromTheSecretServiceAndRaisesLiveAlerts) {
  ScriptResult signed_in = run(sign_in_script(kCitizenPhone) + "return await waitFor(userName, 'the frame');",
                               30000);
  ASSERT_TRUE(signed_in.ok) << signed_in.error << "\n"
                            << run("return location.href + ' | ' + document.body.innerText;").value;
  EXPECT_EQ(signed_in.value, kCitizenName);

  // The token pair went to the Secret Service, not to local storage.
  ScriptResult stored = invoke("keychain_get", {{"user", "default"}});
  ASSERT_TRUE(stored.ok) << stored.error;
  ASSERT_TRUE(stored.value.is_string());
  json pair = json::parse(stored.value.get<std::string>(), nullptr, false);
  ASSERT_TRUE(pair.is_object()) << stored.value;
  EXPECT_TRUE(pair.contains("accessToken")) << stored.value;

  restart_host();
  ScriptResult restored = run(std::string(kPageHelpers) +
                                  "const name = await waitFor(userName, 'the restored frame');"
                                  "const keys = Object.keys(localStorage);"
                                  "const texts = keys.map(k => localStorage.getItem(k));"
                                  "return { name, signInShown: !!document.getElementById('signin-identifier'), keys,"
                                  "  holdsToken: texts.some(t => t.includes(" +
                                  json(pair["accessToken"]).dump() + ")) };",
                              30000);
  ASSERT_TRUE(restored.ok) << restored.error;
  EXPECT_EQ(restored.value["name"], kCitizenName);
  EXPECT_EQ(restored.value["signInShown"], false);
  EXPECT_EQ(restored.value["holdsToken"], false) << restored.value["keys"];
  EXPECT_TRUE(std::find(restored.value["keys"].begin(), restored.value["keys"].end(), "velmora.tokens") ==
              restored.value["keys"].end());

  // A live event for the signed-in citizen becomes one desktop notification.
  RecordingNotificationServer notifications;
  ASSERT_TRUE(notifications.holds_name());
  ASSERT_TRUE(spin_until([&] { return sandbox_->connections(kCitizenPhone) > 0; }, 15000))
      << "the page did not open its live channel";
  HttpReply pushed = sandbox_->push({{"user", kCitizenPhone},
                                     {"event", "incident.updated"},
                                     {"payload", {{"title", "Responders arrived"}, {"body", "VLM-24-0016"}}}});
  ASSERT_EQ(pushed.status, 200u) << pushed.body;
  ASSERT_TRUE(spin_until([&] { return !notifications.received().empty(); }, 10000)) << "no desktop notification";
  EXPECT_EQ(notifications.received()[0].summary, "Responders arrived");
  EXPECT_EQ(notifications.received()[0].body, "VLM-24-0016");
}

TEST_F(HostSession, TheMapAttributionLinkOpensInTheBrowser) {
  ScriptResult link = run(sign_in_script(kCitizenPhone) +
                              "await waitFor(userName, 'the frame'); location.hash = '#/map';"
                              "const a = await waitFor(() => document.querySelector("
                              "'.leaflet-control-attribution a[href^=\"https://\"]'), 'the attribution link');"
                              "const box = a.getBoundingClientRect();"
                              "return { x: box.left + box.width / 2, y: box.top + box.height / 2, href: a.href };",
                          30000);
  ASSERT_TRUE(link.ok) << link.error;
  const std::string href = link.value["href"];
  click_at(GTK_WIDGET(view()), link.value["x"].get<double>(), link.value["y"].get<double>());
  ASSERT_TRUE(spin_until(
      [&] {
        auto urls = urls_opened_in_browser();
        return std::find(urls.begin(), urls.end(), href) != urls.end();
      },
      10000))
      << href << " was not handed to the browser";
  EXPECT_EQ(run("return location.origin + location.hash;").value, "velmora://localhost#/map");
}

}  // namespace
}  // namespace velmora::testing
