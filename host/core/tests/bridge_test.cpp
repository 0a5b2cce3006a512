#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

#include "core/bridge.hpp"
#include "core/command_table.hpp"

namespace velmora {
namespace {

using nlohmann::json;

constexpr CommandEntry kEcho{"echo", kEveryWindow};
constexpr CommandEntry kMainOnly{"main_only", "main"};
// Provided by a service but granted to another window than the one that calls.
constexpr CommandEntry kShellOpen{"plugin:shell|open", "other"};
constexpr std::array kTable{kEcho, kMainOnly, commands::kNotificationNotify, commands::kDialogMessage, kShellOpen};

std::optional<CommandOutcome> call(const CommandRouter& router, std::string_view window, std::string_view command) {
  std::optional<CommandOutcome> outcome;
  router.invoke(window, command, json::object(), [&](CommandOutcome o) { outcome = std::move(o); });
  return outcome;
}

class Router : public ::testing::Test {
 protected:
  Router() : router(kTable) {
    router.add(kEcho, [](const json& args, const Reply& reply) { reply(CommandOutcome::success(args)); });
    router.add(kMainOnly, [](const json&, const Reply& reply) { reply(CommandOutcome::success("main")); });
    router.add(commands::kNotificationNotify, [](const json&, const Reply& reply) { reply(CommandOutcome::success()); });
    router.add(commands::kDialogMessage, [](const json&, const Reply& reply) { reply(CommandOutcome::success("Ok")); });
    router.add(kShellOpen, [](const json&, const Reply& reply) { reply(CommandOutcome::success()); });
  }

  CommandOutcome send(std::string_view message) {
    std::optional<CommandOutcome> outcome;
    router.handle_message("main", message, [&](CommandOutcome o) { outcome = std::move(o); });
    EXPECT_TRUE(outcome) << "no reply for " << message;
    return outcome.value_or(CommandOutcome::failure("no reply"));
  }

  CommandRouter router;
};

TEST_F(Router, RoutesApplicationAndGrantedServiceCommands) {
  CommandOutcome echo = send(R"({"cmd":"echo","args":{"user":"default"}})");
  ASSERT_TRUE(echo.ok);
  EXPECT_EQ(echo.value, json({{"user", "default"}}));
  EXPECT_TRUE(send(R"({"cmd":"plugin:notification|notify","args":{}})").ok);
  EXPECT_EQ(send(R"({"cmd":"plugin:dialog|message","args":{}})").value, "Ok");
  EXPECT_EQ(send(R"({"cmd":"echo"})").value, json::object());
}

TEST_F(Router, RefusesWithTheDocumentedTexts) {
  struct Case {
    const char* message;
    const char* error;
  };
  const Case cases[] = {
      {R"({"cmd":"keychain_wipe","args":{}})", "Command keychain_wipe not found"},
      {R"({"cmd":"plugin:shell|open","args":{}})", "Command plugin:shell|open not allowed by ACL"},
      {R"({"cmd":"main_only ","args":{}})", "Command main_only  not found"},
      {R"({"cmd":"plugin:fs|read","args":{}})", "Command plugin:fs|read not allowed by ACL"},
      {R"({"cmd":"plugin:notification|notify ","args":{}})", "Command plugin:notification|notify  not allowed by ACL"},
      {R"({"cmd":"","args":{}})", "Command  not found"},
      {R"({"cmd":5})", "invoke message has no command name"},
      {R"({"args":{}})", "invoke message has no command name"},
      {R"([1,2])", "invoke message is not a JSON object"},
      {R"({"cmd":"echo",)", "invoke message is not a JSON object"},
      {"", "invoke message is not a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CommandOutcome outcome = send(c.message);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, c.error);
  }
}

TEST_F(Router, AnswersACommandOnlyForTheWindowsItIsGrantedTo) {
  struct Case {
    const char* window;
    const char* command;
    const char* error;  // nullptr when answered
  };
  const Case cases[] = {
      {"main", "main_only", nullptr},
      {"other", "main_only", "Command main_only not allowed by ACL"},
      {"other", "echo", nullptr},
      {"other", "plugin:shell|open", nullptr},
      {"main", "plugin:shell|open", "Command plugin:shell|open not allowed by ACL"},
      {"other", "plugin:dialog|message", "Command plugin:dialog|message not allowed by ACL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " calls " + c.command);
    std::optional<CommandOutcome> outcome = call(router, c.window, c.command);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->ok, c.error == nullptr);
    if (c.error != nullptr) {
      EXPECT_EQ(outcome->error, c.error);
    }
  }
}

TEST(CommandTable, NoCommandCanBeRegisteredWithoutItsGrant) {
  // Only an entry can be registered, and an entry is a name with a grant.
  static_assert(!std::is_invocable_v<decltype(&CommandRouter::add), CommandRouter&, std::string, CommandHandler>);
  const CommandHandler handler = [](const json&, const Reply& reply) { reply(CommandOutcome::success()); };
  CommandRouter router(kTable);
  // Not in the table, or in it under another grant: never registered, never answered.
  EXPECT_THROW(router.add(commands::kKeychainSet, handler), std::invalid_argument);
  EXPECT_THROW(router.add(CommandEntry{"plugin:shell|open", "main"}, handler), std::invalid_argument);
  EXPECT_THROW(router.add(CommandEntry{"plugin:shell|open", kEveryWindow}, handler), std::invalid_argument);
  EXPECT_EQ(call(router, "main", "keychain_set")->error, "Command keychain_set not found");
  EXPECT_EQ(call(router, "main", "plugin:shell|open")->error, "Command plugin:shell|open not allowed by ACL");
  // A table whose entry has no grant, or names a command twice, makes no router.
  for (std::array<CommandEntry, 2> table : {std::array{kEcho, CommandEntry{"bare", ""}},
                                            std::array{kEcho, CommandEntry{"", kEveryWindow}},
                                            std::array{kEcho, CommandEntry{"echo", "main"}}}) {
    EXPECT_THROW(CommandRouter{table}, std::invalid_argument);
  }
}

TEST(CommandTable, AListedCommandWithoutAHandlerIsNamedAndRefused) {
  CommandRouter router(kTable);
  router.add(kEcho, [](const json&, const Reply& reply) { reply(CommandOutcome::success()); });
  EXPECT_EQ(router.unhandled(),
            std::vector<std::string_view>({"main_only", "plugin:dialog|message", "plugin:notification|notify",
                                           "plugin:shell|open"}));
  EXPECT_EQ(call(router, "main", "main_only")->error, "Command main_only not found");
  EXPECT_EQ(call(router, "main", "plugin:dialog|message")->error, "Command plugin:dialog|message not allowed by ACL");
}

TEST(CommandTable, OpensTheCredentialCommandsToThePageAndGrantsTheServicesToWindowMainOnly) {
  EXPECT_EQ(std::vector<CommandEntry>(kCommandTable.begin(), kCommandTable.end()),
            std::vector<CommandEntry>({
                {"keychain_set", "*"},
                {"keychain_get", "*"},
                {"keychain_delete", "*"},
                {"plugin:notification|is_permission_granted", "main"},
                {"plugin:notification|request_permission", "main"},
                {"plugin:notification|notify", "main"},
                {"plugin:dialog|message", "main"},
                {"set_language", "main"},
                {"background_settings", "main"},
                {"set_background_settings", "main"},
                {"in_background", "main"},
                {"outbox_waiting", "main"},
            }));
}

TEST_F(Router, RefusesMessagesTooDeepOrTooLargeBeforeParsing) {
  std::string deep = R"({"cmd":"echo","args":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(send(deep).error, "invoke message is nested too deeply");
  std::string brackets_in_text = R"({"cmd":"echo","args":{"v":")" + std::string(1000, '[') + R"("}})";
  EXPECT_TRUE(send(brackets_in_text).ok);
  std::string huge(kMaxMessageBytes + 1, ' ');
  EXPECT_EQ(send(huge).error, "invoke message is too large");
}

TEST(StringArgument, MissingAndMistypedArgumentsGetTheArgumentError) {
  struct Case {
    const char* args;
    const char* error;  // nullptr when decoded
  };
  const Case cases[] = {
      {R"({"user":"default"})", nullptr},
      {R"({"user":""})", nullptr},
      {R"({})", "invalid args `user` for command `keychain_get`: command keychain_get missing required key user"},
      {R"(null)", "invalid args `user` for command `keychain_get`: command keychain_get missing required key user"},
      {R"({"user":5})", "invalid args `user` for command `keychain_get`: invalid type: integer `5`, expected a string"},
      {R"({"user":1.5})",
       "invalid args `user` for command `keychain_get`: invalid type: floating point `1.5`, expected a string"},
      {R"({"user":true})",
       "invalid args `user` for command `keychain_get`: invalid type: boolean `true`, expected a string"},
      {R"({"user":null})", "invalid args `user` for command `keychain_get`: invalid type: null, expected a string"},
      {R"({"user":[]})", "invalid args `user` for command `keychain_get`: invalid type: sequence, expected a string"},
      {R"({"user":{}})", "invalid args `user` for command `keychain_get`: invalid type: map, expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    StringArgument arg = string_argument(json::parse(c.args), "user", "keychain_get");
    if (c.error == nullptr) {
      EXPECT_TRUE(arg.value);
    } else {
      EXPECT_FALSE(arg.value);
      EXPECT_EQ(arg.error, c.error);
    }
  }
}

TEST(Reply, EncodesAnswersAndErrorsForThePage) {
  EXPECT_EQ(encode_reply(CommandOutcome::success()), R"({"ok":null})");
  EXPECT_EQ(encode_reply(CommandOutcome::success("granted")), R"({"ok":"granted"})");
  EXPECT_EQ(encode_reply(CommandOutcome::failure("Command x not found")), R"({"err":"Command x not found"})");
  EXPECT_EQ(encode_reply(CommandOutcome::success(std::string("a\xff"))), "{\"ok\":\"a\xEF\xBF\xBD\"}");
}

TEST(Reply, ATextWrittenStraightIntoTheReplyReadsBackAsTheSameText) {
  const std::string texts[] = {"", "plain", "quote \" and backslash \\", std::string("nul \0 inside", 13),
                               "controls \n\r\t\b\f\x01\x1f\x7f", "ü 中文 🚑", "{\"accessToken\":\"a.b.c\"}"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(json(text).dump());
    const std::string reply = encode_reply(CommandOutcome::text_reply(text));
    EXPECT_EQ(json::parse(reply), json({{"ok", text}}));
  }
}

TEST(Wipe, OverwritesEveryStringHoweverDeep) {
  json value = json::parse(R"({"user":"default","nested":[["secret"],{"k":"v"}],"n":5})");
  std::string* inner = &value["nested"][0][0].get_ref<std::string&>();
  wipe(value);
  EXPECT_EQ(*inner, std::string(6, '\0'));
  EXPECT_EQ(value["user"].get<std::string>(), std::string(7, '\0'));
  EXPECT_EQ(value["n"], 5);
}

}  // namespace
}  // namespace velmora
