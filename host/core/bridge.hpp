// Routing of the page's `invoke` calls through the command table: a command is
// answered only when the table lists it, grants it to the calling window and a
// handler is registered for it; and the decoding of the arguments.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_table.hpp"

namespace velmora {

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

class CommandRouter {
 public:
  // The host's own table unless a test gives another (whose names must outlive
  // the router); an entry without a name or a grant, or a name listed twice,
  // throws std::invalid_argument.
  explicit CommandRouter(std::span<const CommandEntry> table = kCommandTable);

  // Registers the handler of `entry`, which must be an entry of the table as it
  // stands there (name and grant); anything else throws std::invalid_argument.
  void add(const CommandEntry& entry, CommandHandler handler);

  // The names of the table's entries that have no handler yet.
  std::vector<std::string_view> unhandled() const;

  // `window` is the label of the window whose page called.
  void invoke(std::string_view window, std::string_view command, const nlohmann::json& args,
              const Reply& reply) const;

  // Decodes one message of the page's bridge, {"cmd": text, "args": object}, and invokes it.
  void handle_message(std::string_view window, std::string_view message, const Reply& reply) const;

 private:
  struct Route {
    std::string_view granted_to;
    CommandHandler handler;  // empty until registered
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
