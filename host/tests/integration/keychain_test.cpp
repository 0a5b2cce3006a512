// The credential commands through the page's bridge in the real web view,
// against the Secret Service of the test session (or none at all).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// The service attribute that every lookup, store and clear in this file pairs with an account.
// Items the host writes are looked for under this value.
constexpr const char* kService = "com.velmora.desktop";

// Looks items up by attributes only, as the host does, to check the storage from outside the page.
const SecretSchema* attributes_only() {
  // SECRET_SCHEMA_DONT_MATCH_NAME stops libsecret from adding the schema name to the attributes it
  // matches. Lookups, searches and clears here therefore find items stored under any schema that
  // carry these two attributes, including the ones store_as_another_program writes. The schema is
  // static, so the returned pointer stays valid for every call.
  static const SecretSchema schema = {
      "com.velmora.desktop.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  return &schema;
}

// Reads the raw stored bytes for `account`, or nullopt when no item matches. A lookup error
// becomes a non-fatal failure, and the function still returns whatever value came back.
std::optional<std::string> stored_bytes(const std::string& account) {
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(attributes_only(), nullptr, &error, "service", kService,
                                                          "account", account.c_str(), nullptr);
  if (error != nullptr) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
  if (value == nullptr) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // The copy is built from the reported length, not from a terminating NUL. Embedded NULs and
  // non-UTF-8 bytes reach the test intact, which TextHoldingANulCharacterIsKeptWhole and
  // StoredBytesThatAreNotUtf8AreRefused rely on.
  std::string copy(bytes, length);
  secret_value_unref(value);
  return copy;
}

// Writes arbitrary bytes straight to the Secret Service without going through the host. A test can
// use this to plant content the host itself would never write.
void store_bytes(const std::string& account, const std::string& bytes) {
  SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "text/plain");
  GError* error = nullptr;
  secret_password_store_binary_sync(attributes_only(), SECRET_COLLECTION_DEFAULT, "test item", value, nullptr, &error,
                                    "service", kService, "account", account.c_str(), nullptr);
  secret_value_unref(value);
  if (error != nullptr) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
}

// Removes the matching items. The error is discarded, so clearing an account that has no item is
// not a failure.
void clear_account(const std::string& account) {
  secret_password_clear_sync(attributes_only(), nullptr, nullptr, "service", kService, "account", account.c_str(),
                             nullptr);
}

// About 64 KiB of text mixing one- to four-byte characters, quotes, escapes and line breaks.
std::string mixed_utf8_text(std::size_t bytes) {
  // Pieces of 1 to 15 bytes. The longest is the emoji sequence, made of three 4-byte code points
  // and a 3-byte joiner.
  const std::vector<std::string> pieces = {"token", " ", "é", "ß", "ж", "λ", "€", "中文", "日本",
                                           "🚑", "🔥", "👩🏽‍🚒", "\"", "\\", "\n", "\t", "{}", "ñ"};
  std::string text;
  // Stops once the text is within 16 bytes of the target, so no piece can overshoot it. The stride
  // of 7 is coprime with the 18 pieces, so each cycle uses every piece: i=0 gives "token", i=1
  // gives pieces[7] "中文", i=2 gives pieces[14] "\n", i=3 gives pieces[3] "ß".
  for (std::size_t i = 0; text.size() + 16 < bytes; ++i) text += pieces[(i * 7) % pieces.size()];
  // Pads with 'x' to exactly `bytes`, adding at most 16 bytes here. A target below 16 yields only
  // x's.
  text.append(bytes - text.size(), 'x');
  return text;
}

// The page restores its session at start-up, reading (and possibly deleting) the
// account "default": tests begin once it has settled on the sign-in screen.
class SettledHost : public HostFixture {
 protected:
  // Polls up to 300 times at 50 ms, about 15 s, for the sign-in field. The 20 s script limit
  // leaves room for that. Nothing runs in the page if the base set-up already failed fatally.
  void SetUp() override {
    HostFixture::SetUp();
    if (HasFatalFailure()) return;
    ScriptResult settled = run(
        "for (let i = 0; i < 300 && !document.getElementById('signin-identifier'); i++)"
        "  await new Promise(r => setTimeout(r, 50));"
        "return !!document.getElementById('signin-identifier');",
        20000);
    ASSERT_TRUE(settled.ok) << settled.error;
    ASSERT_EQ(settled.value, true) << "the page did not settle on the sign-in screen (is dist/ the built page?)";
  }
};

// Each test works on its own accounts and leaves the storage as it found it.
class Keychain : public SettledHost {
 protected:
  // Clears through libsecret rather than through the page, so cleanup still happens when the page
  // broke during the test.
  void TearDown() override {
    for (const std::string& account : accounts_) clear_account(account);
    HostFixture::TearDown();
  }
  // Clears the account before use, so an item left by an aborted earlier run cannot change the
  // outcome. The name is returned unchanged and is cleared again on tear-down.
  std::string account(const std::string& name) {
    accounts_.push_back(name);
    clear_account(name);
    return name;
  }

 protected:
  std::vector<std::string> accounts_;
};

// A step expects a rejection with exactly `error` when that is set. Otherwise it expects a
// resolution equal to `answer`, where null stands for a command that resolves with nothing, such
// as a get of an absent account.
struct Step {
  const char* command;
  json args;
  json answer;  // the resolved value, or
  const char* error = nullptr;  // the rejection
};

using Invoke = std::function<ScriptResult(const std::string&, const json&)>;

// Each step's failure is labelled with its index, command and arguments. A step that should
// resolve but rejects stops the sequence, since every later step depends on the state that step
// would have left.
void run_steps(const Invoke& invoke, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + ": " + step.command + " " + step.args.dump());
    ScriptResult result = invoke(step.command, step.args);
    if (step.error != nullptr) {
      EXPECT_FALSE(result.ok) << result.value;
      EXPECT_EQ(result.error, step.error);
    } else {
      ASSERT_TRUE(result.ok) << result.error;
      EXPECT_EQ(result.value, step.answer);
    }
  }
}

// Covers the following: getting and deleting an absent account both resolve null, a set
// overwrites, two accounts stay independent, an empty password reads back as "" and not as absent,
// and a second delete still resolves.
TEST_F(Keychain, StoresReadsReplacesAndDeletesPerAccount) {
  const std::string main = account("default");
  const std::string other = account("a");
  run_steps([this](const std::string& command, const json& args) { return invoke(command, args); },
            {
                {"keychain_get", {{"user", main}}, nullptr},
                {"keychain_delete", {{"user", main}}, nullptr},
                {"keychain_set", {{"user", main}, {"password", "first"}}, nullptr},
                {"keychain_get", {{"user", main}}, "first"},
                {"keychain_set", {{"user", main}, {"password", "second"}}, nullptr},
                {"keychain_get", {{"user", main}}, "second"},
                {"keychain_set", {{"user", other}, {"password", "other text"}}, nullptr},
                {"keychain_get", {{"user", main}}, "second"},
                {"keychain_get", {{"user", other}}, "other text"},
                {"keychain_delete", {{"user", other}}, nullptr},
                {"keychain_get", {{"user", other}}, nullptr},
                {"keychain_get", {{"user", main}}, "second"},
                {"keychain_set", {{"user", main}, {"password", ""}}, nullptr},
                {"keychain_get", {{"user", main}}, ""},
                {"keychain_delete", {{"user", main}}, nullptr},
                {"keychain_get", {{"user", main}}, nullptr},
                {"keychain_delete", {{"user", main}}, nullptr},
            });
}

// Two stores on one account must leave exactly one item. That item must carry the label the host
// builds from its own name and the account.
TEST_F(Keychain, StoresOneItemPerAccountUnderTheApplicationsService) {
  const std::string user = account("single-item");
  ASSERT_TRUE(invoke("keychain_set", {{"user", user}, {"password", "one"}}).ok);
  ASSERT_TRUE(invoke("keychain_set", {{"user", user}, {"password", "two"}}).ok);

  GHashTable* attributes = secret_attributes_build(attributes_only(), "service", kService, "account", user.c_str(),
                                                   nullptr);
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  // SECRET_SEARCH_ALL returns every matching item rather than only the first, so a duplicate would
  // show up in the count.
  GList* items = secret_service_search_sync(service, attributes_only(), attributes,
                                            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL), nullptr, &error);
  ASSERT_EQ(error, nullptr) << error->message;
  ASSERT_EQ(g_list_length(items), 1u);
  gchar* label = secret_item_get_label(SECRET_ITEM(items->data));
  EXPECT_STREQ(label, "VELMORA (single-item)");
  g_free(label);
  g_list_free_full(items, g_object_unref);
  g_hash_table_unref(attributes);
  g_object_unref(service);
  EXPECT_EQ(stored_bytes(user), "two");
}

// Another program's item for the same service and account, under a schema of its own.
void store_as_another_program(const std::string& account, const std::string& text) {
  // SECRET_SCHEMA_NONE keeps the schema name on the stored item. The item is distinct from the
  // host's, yet still matched by attributes_only lookups.
  static const SecretSchema other = {
      "org.example.OtherProgram",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  // g_autoptr frees the error on every path, including the early return of a failed ASSERT_EQ.
  g_autoptr(GError) error = nullptr;
  secret_password_store_sync(&other, SECRET_COLLECTION_DEFAULT, "another program", text.c_str(), nullptr, &error,
                             "service", kService, "account", account.c_str(), nullptr);
  ASSERT_EQ(error, nullptr) << error->message;
}

// Counts every item with this service and account, whatever schema wrote it. Errors are discarded,
// and an empty result counts 0.
std::size_t items_for(const std::string& account) {
  g_autoptr(GHashTable) attributes =
      secret_attributes_build(attributes_only(), "service", kService, "account", account.c_str(), nullptr);
  g_autoptr(SecretService) service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  GList* items = secret_service_search_sync(service, attributes_only(), attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
  const std::size_t count = g_list_length(items);
  g_list_free_full(items, g_object_unref);
  return count;
}

// The account gets one foreign item before the host's first store, and the host's store must still
// leave a single item.
TEST_F(Keychain, AStoreLeavesOneItemBesideAnotherProgramsItems) {
  const std::string user = account("shared");
  store_as_another_program(user, "theirs");
  store_as_another_program(user + "-other", "unrelated");
  // Registered directly rather than through account(), which would clear the item stored just
  // above. The item is still removed on tear-down.
  accounts_.push_back(user + "-other");
  ASSERT_EQ(items_for(user), 1u);
  ASSERT_TRUE(invoke("keychain_set", {{"user", user}, {"password", "ours"}}).ok);
  EXPECT_EQ(items_for(user), 1u);
  EXPECT_EQ(stored_bytes(user), "ours");
  EXPECT_EQ(invoke("keychain_get", {{"user", user}}).value, "ours");
  // The neighbouring account is left as the other program wrote it.
  EXPECT_EQ(stored_bytes(user + "-other"), "unrelated");
  // Two leftovers (written by others) are brought back to one as well, and a delete removes every one.
  store_as_another_program(user, "theirs again");
  ASSERT_TRUE(invoke("keychain_set", {{"user", user}, {"password", "ours again"}}).ok);
  EXPECT_EQ(items_for(user), 1u);
  EXPECT_EQ(invoke("keychain_get", {{"user", user}}).value, "ours again");
  // A fresh foreign item before the delete checks that keychain_delete removes every matching
  // item, bringing the count to 0.
  store_as_another_program(user, "theirs");
  ASSERT_TRUE(invoke("keychain_delete", {{"user", user}}).ok);
  EXPECT_EQ(items_for(user), 0u);
}

TEST_F(Keychain, LargeMixedUtf8SecretRoundTripsByteForByte) {
  const std::string user = account("large");
  const std::string secret = mixed_utf8_text(64 * 1024);
  // mixed_utf8_text pads to the exact length, so the size is exactly 65536 bytes.
  ASSERT_EQ(secret.size(), 64u * 1024u);

  ASSERT_TRUE(invoke("keychain_set", {{"user", user}, {"password", secret}}).ok);
  EXPECT_EQ(stored_bytes(user), secret) << "the storage holds other bytes than the UTF-8 of the text";
  ScriptResult read = invoke("keychain_get", {{"user", user}});
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_TRUE(read.value.is_string());
  // Compared with == so that a failure prints only the message and not two 64 KiB strings.
  EXPECT_TRUE(read.value.get<std::string>() == secret) << "the text read back differs";
}

TEST_F(Keychain, TextHoldingANulCharacterIsKeptWhole) {
  const std::string user = account("nul");
  // The explicit length keeps the NUL: "before" (6) + NUL (1) + "after" (5) = 12 bytes.
  const std::string secret("before\0after", 12);
  ASSERT_TRUE(invoke("keychain_set", {{"user", user}, {"password", secret}}).ok);
  EXPECT_EQ(stored_bytes(user), secret);
  ScriptResult read = invoke("keychain_get", {{"user", user}});
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.value, secret);
}

// Every rejection names the offending argument and the command. The last step shows that none of
// the refused calls changed the stored "kept", including those whose account name holds U+0000.
TEST_F(Keychain, ArgumentErrorsNameTheArgumentAndLeaveTheSecretAlone) {
  const std::string user = account("default");
  ASSERT_TRUE(invoke("keychain_set", {{"user", user}, {"password", "kept"}}).ok);
  run_steps([this](const std::string& command, const json& args) { return invoke(command, args); },
            {
                {"keychain_set", {{"user", user}}, nullptr,
                 "invalid args `password` for command `keychain_set`: command keychain_set missing required key "
                 "password"},
                {"keychain_set", {{"user", 5}, {"password", "other"}}, nullptr,
                 "invalid args `user` for command `keychain_set`: invalid type: integer `5`, expected a string"},
                {"keychain_set", {{"password", "other"}}, nullptr,
                 "invalid args `user` for command `keychain_set`: command keychain_set missing required key user"},
                {"keychain_set", {{"user", user}, {"password", json::array({"other"})}}, nullptr,
                 "invalid args `password` for command `keychain_set`: invalid type: sequence, expected a string"},
                {"keychain_get", json::object(), nullptr,
                 "invalid args `user` for command `keychain_get`: command keychain_get missing required key user"},
                {"keychain_delete", {{"user", nullptr}}, nullptr,
                 "invalid args `user` for command `keychain_delete`: invalid type: null, expected a string"},
                {"keychain_set", {{"user", user + std::string(1, '\0') + "b"}, {"password", "other"}}, nullptr,
                 "invalid args `user` for command `keychain_set`: the account name must not contain U+0000"},
                {"keychain_get", {{"user", std::string("\0", 1)}}, nullptr,
                 "invalid args `user` for command `keychain_get`: the account name must not contain U+0000"},
                {"keychain_get", {{"user", user}}, "kept"},
            });
}

TEST_F(Keychain, StoredBytesThatAreNotUtf8AreRefused) {
  const std::string user = account("not-utf8");
  // 0xFF 0xFE can never appear in UTF-8. The length 8 covers the two bytes plus " token".
  store_bytes(user, std::string("\xff\xfe token", 8));
  ScriptResult read = invoke("keychain_get", {{"user", user}});
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, "the stored secret is not UTF-8 encoded");
  // The item itself is neither changed nor removed.
  EXPECT_EQ(stored_bytes(user), std::string("\xff\xfe token", 8));
}

// Two processes, run one after the other by the test driver: the first stores,
// the second (a fresh host in a fresh process) reads what the first stored.
constexpr const char* kAcrossRunsAccount = "across-runs";
// A JSON secret with multi-byte characters, so the cross-process read also checks the encoding.
constexpr const char* kAcrossRunsSecret = "{\"accessToken\":\"stored-in-run-one\",\"refreshToken\":\"r-ü-🔑\"}";
// Set by FirstRunStores. If both cases run in one process, SecondRunReads skips, because that read
// would not show that the item outlived the process.
bool stored_in_this_process = false;

// Built on SettledHost rather than Keychain, so tear-down does not clear the account and the item
// survives into the second process. SecondRunReads deletes it instead.
class KeychainAcrossRuns : public SettledHost {};

TEST_F(KeychainAcrossRuns, FirstRunStores) {
  ScriptResult stored = invoke("keychain_set", {{"user", kAcrossRunsAccount}, {"password", kAcrossRunsSecret}});
  ASSERT_TRUE(stored.ok) << stored.error;
  stored_in_this_process = true;
}

TEST_F(KeychainAcrossRuns, SecondRunReads) {
  if (stored_in_this_process) GTEST_SKIP() << "run this case in its own process, after FirstRunStores";
  ScriptResult read = invoke("keychain_get", {{"user", kAcrossRunsAccount}});
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.value, kAcrossRunsSecret);
  ASSERT_TRUE(invoke("keychain_delete", {{"user", kAcrossRunsAccount}}).ok);
}

// Run on a session bus where nothing owns or can start the Secret Service.
class NoSecretService : public SettledHost {};

// Each command must reject on its own: not with the text "timed out", not with an empty message,
// on one line, and naming the Secret Service's bus name. The elapsed time is printed for
// inspection, and no bound is asserted.
TEST_F(NoSecretService, EachCommandRejectsWithOneLineAndTheHostKeepsAnswering) {
  const std::vector<std::pair<std::string, json>> calls = {
      {"keychain_set", {{"user", "default"}, {"password", "x"}}},
      {"keychain_get", {{"user", "default"}}},
      {"keychain_delete", {{"user", "default"}}},
  };
  for (const auto& [command, args] : calls) {
    SCOPED_TRACE(command);
    const auto started = std::chrono::steady_clock::now();
    ScriptResult result = invoke(command, args);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_FALSE(result.ok) << result.value;
    ASSERT_NE(result.error, "timed out");
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("org.freedesktop.secrets"), std::string::npos) << result.error;
    std::printf("%s rejected after %lld ms: %s\n", command.c_str(), static_cast<long long>(elapsed.count()),
                result.error.c_str());
  }
  // An unknown command still gets an answer after the storage failures.
  ScriptResult unknown = invoke("no_such_command", json::object());
  EXPECT_EQ(unknown.error, "Command no_such_command not found");
  // The page itself went on to the sign-in screen (checked on set-up) and still runs script.
  ScriptResult page = run("return !!document.getElementById('signin-identifier');");
  ASSERT_TRUE(page.ok) << page.error;
  EXPECT_EQ(page.value, true);
  // Argument errors still come first, before any storage access.
  EXPECT_EQ(invoke("keychain_get", json::object()).error,
            "invalid args `user` for command `keychain_get`: command keychain_get missing required key user");
}

// Median time of keychain_set followed by keychain_get, measured in the page.
class KeychainRoundTrip : public Keychain {};

// Runs 220 set-then-get pairs and drops the first 20, leaving 200 samples. Each pass stores a
// different text by suffixing `i`, and the read-back is verified before its time counts.
// json(user).dump() yields a quoted string literal for the script.
TEST_F(KeychainRoundTrip, PrintsTheMedianFromThePage) {
  const std::string user = account("bench");
  ScriptResult timings = run(
      "const host = window.__VELMORA_HOST__; const times = [];"
      "const secret = JSON.stringify({ accessToken: 'a'.repeat(900), refreshToken: 'r'.repeat(900) });"
      "for (let i = 0; i < 220; i++) {"
      "  const t0 = performance.now();"
      "  await host.invoke('keychain_set', { user: " + json(user).dump() + ", password: secret + i });"
      "  const back = await host.invoke('keychain_get', { user: " + json(user).dump() + " });"
      "  if (back !== secret + i) throw new Error('read back other text');"
      "  times.push(performance.now() - t0);"
      "}"
      "return times.slice(20);",
      120000);
  ASSERT_TRUE(timings.ok) << timings.error;
  std::vector<double> times = timings.value.get<std::vector<double>>();
  std::sort(times.begin(), times.end());
  // Takes the sample at floor(q × (n − 1)), without interpolation. With 200 samples the median is
  // index 99, p10 is index 19 and p90 is index 179. The maximum is the last element after sorting.
  auto at = [&](double q) { return times[static_cast<std::size_t>(q * (times.size() - 1))]; };
  std::printf("keychain_set + keychain_get from the page, 1.8 KB secret, %zu runs after 20 warm-up:\n", times.size());
  std::printf("  median %.2f ms   p10 %.2f ms   p90 %.2f ms   max %.2f ms\n", at(0.5), at(0.1), at(0.9),
              times.back());
}

}  // namespace
}  // namespace velmora::testing
