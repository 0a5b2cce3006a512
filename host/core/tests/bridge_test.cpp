/*
 * Exercises the command router. A CommandRouter is built from entries, each a command name with
 * the window it is granted to, paired with handlers. invoke dispatches by name for a calling
 * window, and handle_message first parses the page's JSON invoke message; both reply through a
 * callback with a CommandOutcome. The tests pin the exact error texts, the per-window grants, the
 * construction rules that refuse incomplete tables, the host's command table and its wiring, the
 * size and depth limits, argument decoding, reply encoding and wipe.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

#include "core/bridge.hpp"
#include "core/command_table.hpp"

namespace velmora {
namespace {

using nlohmann::json;

// kEveryWindow lets any window call echo, while main_only is granted only to the window named
// "main".
constexpr CommandEntry kEcho{"echo", kEveryWindow};
constexpr CommandEntry kMainOnly{"main_only", "main"};
// Provided by a service but granted to another window than the one that calls.
constexpr CommandEntry kShellOpen{"plugin:shell|open", "other"};

// The handler ignores its arguments and replies success with the captured value, so a test can
// tell from the value which entry answered.
CommandHandler answering(json value) {
  return [value](const json&, const Reply& reply) { reply(CommandOutcome::success(value)); };
}

// The outcome is captured through the reply callback and stays empty if the router never replies,
// which each caller asserts against.
std::optional<CommandOutcome> call(const CommandRouter& router, std::string_view window, std::string_view command) {
  std::optional<CommandOutcome> outcome;
  router.invoke(window, command, json::object(), [&](CommandOutcome o) { outcome = std::move(o); });
  return outcome;
}

class Router : public ::testing::Test {
 protected:
  Router()
      : router({{kEcho, [](const json& args, const Reply& reply) { reply(CommandOutcome::success(args)); }},
                {kMainOnly, answering("main")},
                {commands::kNotificationNotify, answering(nullptr)},
                {commands::kDialogMessage, answering("Ok")},
                {kShellOpen, answering(nullptr)}}) {}

  // Every message is sent as window "main". When no reply comes, the expectation fails and a
  // failure outcome is returned so that the test can go on.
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
  // A trailing space makes a different name. Unknown plain names get "not found", while unknown
  // names starting with plugin: get the ACL text, as plugin:fs|read shows. A non-string or absent
  // cmd reports a missing command name, and arrays, truncated JSON and the empty string are not
  // JSON objects.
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
  // kShellOpen is granted to "other", so main is refused it while other may call it. Other reaches
  // echo through kEveryWindow but not main's dialog command.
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

TEST(CommandTable, NoCommandCanExistWithoutItsGrantOrItsHandler) {
  // A router is made of entries, each a name with a grant, and handlers; nothing is added later.
  static_assert(!std::is_constructible_v<CommandRouter, std::vector<std::pair<std::string, CommandHandler>>>);
  // The host's handlers come as one set, which cannot be made with one left out.
  static_assert(!std::is_default_constructible_v<CommandHandlers>);
  // Like CommandHandlers, a RequiredHandler cannot be default-constructed, so no field of the
  // handler set can be left empty by omission.
  static_assert(!std::is_default_constructible_v<RequiredHandler>);
  // A command without a grant, a name or a handler, or a name listed twice, makes no router.
  const CommandHandler handler = answering(nullptr);
  // Each list holds a valid echo plus one bad entry: an empty grant, an empty name, echo a second
  // time under another grant, or an empty std::function. Each must make the constructor throw
  // std::invalid_argument, so duplicates are judged by name alone.
  const std::vector<std::vector<Command>> refused{
      {{kEcho, handler}, {CommandEntry{"bare", ""}, handler}},
      {{kEcho, handler}, {CommandEntry{"", kEveryWindow}, handler}},
      {{kEcho, handler}, {CommandEntry{"echo", "main"}, handler}},
      {{kEcho, handler}, {kMainOnly, CommandHandler()}},
  };
  for (const std::vector<Command>& commands : refused) {
    EXPECT_THROW(CommandRouter{commands}, std::invalid_argument);
  }
}

TEST(CommandTable, TheHostsHandlersGoToTheirOwnEntries) {
  // Each handler of the set answers with its own name: the entry it reaches must be its own.
  auto named = [](const char* name) { return answering(name); };
  // Every field of CommandHandlers is named, and each handler answers with the name of the entry
  // it is meant for. A handler that host_commands wired to the wrong entry would therefore show up
  // as a mismatched value.
  const CommandRouter router(host_commands({
      .keychain_set = named("keychain_set"),
      .keychain_get = named("keychain_get"),
      .keychain_delete = named("keychain_delete"),
      .notification_is_permission_granted = named("plugin:notification|is_permission_granted"),
      .notification_request_permission = named("plugin:notification|request_permission"),
      .notification_notify = named("plugin:notification|notify"),
      .dialog_message = named("plugin:dialog|message"),
      .set_language = named("set_language"),
      .background_settings = named("background_settings"),
      .set_background_settings = named("set_background_settings"),
      .in_background = named("in_background"),
      .outbox_waiting = named("outbox_waiting"),
  }));
  // Every entry is called as "main", which each one is granted to (the next test pins the grants).
  for (const CommandTableEntry& entry : kCommandTable) {
    SCOPED_TRACE(entry.command.name);
    std::optional<CommandOutcome> outcome = call(router, "main", entry.command.name);
    ASSERT_TRUE(outcome && outcome->ok);
    EXPECT_EQ(outcome->value, entry.command.name);
  }
}

TEST(CommandTable, OpensTheCredentialCommandsToThePageAndGrantsTheServicesToWindowMainOnly) {
  std::vector<CommandEntry> table;
  for (const CommandTableEntry& entry : kCommandTable) table.push_back(entry.command);
  // Pins the whole table in order. Only the three keychain commands are open to every window
  // ("*"); all the rest are granted to main alone.
  EXPECT_EQ(table,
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
  // 100000 nested brackets must be refused for depth before parsing. brackets_in_text shows that
  // brackets inside a string value are not counted, since that message is accepted.
  std::string deep = R"({"cmd":"echo","args":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(send(deep).error, "invoke message is nested too deeply");
  std::string brackets_in_text = R"({"cmd":"echo","args":{"v":")" + std::string(1000, '[') + R"("}})";
  EXPECT_TRUE(send(brackets_in_text).ok);
  // One byte over kMaxMessageBytes, made of spaces alone, gets the size error rather than the
  // not-an-object error. So the size check runs before any parse.
  std::string huge(kMaxMessageBytes + 1, ' ');
  EXPECT_EQ(send(huge).error, "invoke message is too large");
}

TEST(StringArgument, MissingAndMistypedArgumentsGetTheArgumentError) {
  struct Case {
    const char* args;
    const char* error;  // nullptr when decoded
  };
  // Every error follows the form invalid args `<key>` for command `<command>`: <cause>. Null args
  // and an absent key both report the missing key, each JSON type has its own wording, and an
  // empty string still decodes.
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
  // An invalid byte 0xff inside a success value comes out as U+FFFD (EF BF BD) instead of making
  // the encoding fail.
  EXPECT_EQ(encode_reply(CommandOutcome::success(std::string("a\xff"))), "{\"ok\":\"a\xEF\xBF\xBD\"}");
}

TEST(Reply, ATextWrittenStraightIntoTheReplyReadsBackAsTheSameText) {
  // The explicit length 13 keeps the embedded NUL in the string. text_reply output must parse back
  // to the same text through quotes, backslashes, control characters, multibyte UTF-8 and text
  // that itself looks like JSON.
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
  // inner points into the nested array before wipe runs. The check therefore proves that the
  // string is overwritten in place with as many NULs as it had characters (6 for "secret", 7 for
  // "default"), while the number is left alone.
  std::string* inner = &value["nested"][0][0].get_ref<std::string&>();
  wipe(value);
  EXPECT_EQ(*inner, std::string(6, '\0'));
  EXPECT_EQ(value["user"].get<std::string>(), std::string(7, '\0'));
  EXPECT_EQ(value["n"], 5);
}

}  // namespace
}  // namespace velmora
