// Routing of the page's `invoke` calls: a command is answered only when the
// router was built with it and grants it to the calling window; and the decoding
// of the arguments. The host's router is built from its command table
// (command_table.hpp), each entry with its grant and its handler.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora {

// The grant of application commands: open to the page of every window of the host.
inline constexpr std::string_view kEveryWindow = "*";

inline constexpr std::string_view kServiceCommandPrefix = "plugin:";

struct CommandEntry {
  // As the page invokes it: lower snake case for an application command,
  // "plugin:" + service + "|" + command for a service command.
  std::string_view name;
  // The label of the window whose page may call it, or kEveryWindow.
  std::string_view granted_to;

  constexpr bool operator==(const CommandEntry&) const = default;
};

struct CommandOutcome {
  bool ok = true;
  nlohmann::json value;  // the answer when ok
  std::string error;     // the error text otherwise
  // The whole reply, already written, when the answer is a text that must
  // exist only once in the host's memory (a stored secret).
  std::string reply_text;

  static CommandOutcome success(nlohmann::json value = nullptr) { return {true, std::move(value), {}, {}}; }
  static CommandOutcome failure(std::string error) { return {false, nullptr, std::move(error), {}}; }
  // Success answering `text`: the reply is written straight from `text` into one buffer.
  static CommandOutcome text_reply(std::string_view text);
};

// Called exactly once per call, possibly later (a dialog waits for the user).
using Reply = std::function<void(CommandOutcome)>;
using CommandHandler = std::function<void(const nlohmann::json& args, Reply reply)>;

// A command as the router answers it: its name and grant, and the handler that answers it.
struct Command {
  CommandEntry entry;
  CommandHandler handler;
};

class CommandRouter {
 public:
  // Answers exactly `commands`, whose names must outlive the router. A command without a name, a
  // grant or a handler, or a name listed twice, throws std::invalid_argument: a router never
  // holds a command it cannot answer, nor one without its grant.
  explicit CommandRouter(std::vector<Command> commands);

  // `window` is the label of the window whose page called.
  void invoke(std::string_view window, std::string_view command, const nlohmann::json& args,
              const Reply& reply) const;

  // Decodes one message of the page's bridge, {"cmd": text, "args": object}, and invokes it.
  void handle_message(std::string_view window, std::string_view message, const Reply& reply) const;

 private:
  struct Route {
    std::string_view granted_to;
    CommandHandler handler;
  };
  std::map<std::string_view, Route, std::less<>> routes_;
};

// A string argument, or the error text for a missing argument or a type mismatch.
struct StringArgument {
  std::optional<std::string> value;
  std::string error;
};
StringArgument string_argument(const nlohmann::json& args, std::string_view name, std::string_view command);

// The reply text sent back to the page's bridge: {"ok": value} or {"err": text}.
// A reply already written by the command is handed over, not copied.
std::string encode_reply(CommandOutcome outcome);

// Overwrites the bytes of every string in `value` (or of `text`) before they
// are freed: arguments and answers may carry a secret, which the host must not
// leave behind in freed memory.
void wipe(nlohmann::json& value);
void wipe(std::string& text);

// Messages larger or deeper than this are refused before parsing.
inline constexpr std::size_t kMaxMessageBytes = 8 * 1024 * 1024;
inline constexpr int kMaxMessageDepth = 64;

}  // namespace velmora
