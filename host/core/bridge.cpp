/*
 * Turns each raw message from the page's bridge into one call of a command handler. handle_message
 * refuses oversized or over-deep text before parsing, parses it while freed blocks are wiped, and
 * extracts "cmd" and "args". It then hands them to invoke, which looks the name up in the map the
 * constructor built and checks the calling window against the command's grant. Handlers answer
 * through the reply, using string_argument to read their inputs and text_reply or encode_reply to
 * shape the answer, and wipe to clear secrets.
 */
#include "bridge.hpp"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "wipe_on_free.hpp"

namespace velmora {
namespace {

// Names the JSON type of a mismatched argument for string_argument's error text; scalars also show
// their value, e.g. 42 gives "integer `42`". Strings fall into the default, but string_argument
// only calls this for non-strings.
std::string describe_json_type(const nlohmann::json& value) {
  using nlohmann::json;
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "unsupported value";
  }
}

// Nesting depth of a JSON text, counted outside strings, stopping early once over the limit.
bool nesting_within(std::string_view text, int limit) {
  // Depth rises at each opening bracket and falls at each closing one; e.g. `[{"a":"[["}]` peaks
  // at 2, since brackets inside a string are not counted. Returning at the first excess means a
  // long over-deep text is not scanned to its end.
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // A backslash skips the next character, so an escaped quote such as \" does not end the
      // string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

// The map keys are views of the entries' names, which is why those names must outlive the router;
// each handler is moved out of `commands`.
CommandRouter::CommandRouter(std::vector<Command> commands) {
  for (Command& command : commands) {
    const CommandEntry& entry = command.entry;
    if (entry.name.empty() || entry.granted_to.empty() || !command.handler) {
      throw std::invalid_argument("a command has no name, no grant or no handler: " + std::string(entry.name));
    }
    if (!routes_.emplace(entry.name, Route{entry.granted_to, std::move(command.handler)}).second) {
      throw std::invalid_argument("the command " + std::string(entry.name) + " is listed twice");
    }
  }
}

void CommandRouter::invoke(std::string_view window, std::string_view command, const nlohmann::json& args,
                           const Reply& reply) const {
  auto route = routes_.find(command);
  if (route == routes_.end()) {
    // The page tells the two kinds of command apart by these texts.
    const bool service = command.starts_with(kServiceCommandPrefix);
    reply(CommandOutcome::failure("Command " + std::string(command) + (service ? " not allowed by ACL" : " not found")));
    return;
  }
  // kEveryWindow matches any caller; any other grant must equal the calling window's label
  // exactly.
  if (route->second.granted_to != kEveryWindow && route->second.granted_to != window) {
    reply(CommandOutcome::failure("Command " + std::string(command) + " not allowed by ACL"));
    return;
  }
  route->second.handler(args, reply);
}

void CommandRouter::handle_message(std::string_view window, std::string_view message, const Reply& reply) const {
  // Both limits run on the raw text, so an oversized or over-deep message is refused before the
  // parser allocates anything for it.
  if (message.size() > kMaxMessageBytes) {
    reply(CommandOutcome::failure("invoke message is too large"));
    return;
  }
  if (!nesting_within(message, kMaxMessageDepth)) {
    reply(CommandOutcome::failure("invoke message is nested too deeply"));
    return;
  }
  // A message may carry a secret (a credential to store): every block the parser
  // and the handlers free on the way is wiped, the parsed message included.
  WipeOnFree wipe_freed_blocks;
  nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    reply(CommandOutcome::failure("invoke message is not a JSON object"));
    return;
  }
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) {
    reply(CommandOutcome::failure("invoke message has no command name"));
    return;
  }
  // A missing "args" is treated as an empty object, kept static because invoke takes the arguments
  // by reference. An "args" that is present but not an object is passed on unchanged, and
  // string_argument then reports its keys as missing.
  static const nlohmann::json kNoArguments = nlohmann::json::object();
  auto args = parsed.find("args");
  invoke(window, cmd->get_ref<const std::string&>(), args == parsed.end() ? kNoArguments : *args, reply);
}

void wipe(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
}

void wipe(nlohmann::json& value) {
  // Iterative, as the message may be nested as deep as the limit allows.
  std::vector<nlohmann::json*> pending{&value};
  while (!pending.empty()) {
    nlohmann::json* item = pending.back();
    pending.pop_back();
    if (item->is_string()) {
      wipe(item->get_ref<std::string&>());
    } else if (item->is_structured()) {
      for (auto& child : *item) pending.push_back(&child);
    }
  }
}

StringArgument string_argument(const nlohmann::json& args, std::string_view name, std::string_view command) {
  // For name "service" and command "keychain_get", a missing key reads: invalid args `service` for
  // command `keychain_get`: command keychain_get missing required key service.
  const std::string head = "invalid args `" + std::string(name) + "` for command `" + std::string(command) + "`: ";
  auto missing = [&] {
    return StringArgument{std::nullopt,
                          head + "command " + std::string(command) + " missing required key " + std::string(name)};
  };
  if (!args.is_object()) return missing();
  auto found = args.find(name);
  if (found == args.end()) return missing();
  if (!found->is_string()) {
    return StringArgument{std::nullopt, head + "invalid type: " + describe_json_type(*found) + ", expected a string"};
  }
  return StringArgument{found->get<std::string>(), {}};
}

CommandOutcome CommandOutcome::text_reply(std::string_view text) {
  // {"ok":"<text>"}, escaped as JSON; the size is known first, so the buffer
  // never grows and leaves no partial copy behind. `text` must be UTF-8.
  static constexpr std::string_view kHead = "{\"ok\":\"", kTail = "\"}";
  auto escape = [](unsigned char c) -> std::string_view {
    switch (c) {
      case '"': return "\\\"";
      case '\\': return "\\\\";
      case '\n': return "\\n";
      case '\r': return "\\r";
      case '\t': return "\\t";
      case '\b': return "\\b";
      case '\f': return "\\f";
      default: return {};
    }
  };
  std::size_t size = kHead.size() + kTail.size();
  // First pass sizes the output: e.g. a, a quote and byte 0x01 take 1 + 2 + 6, plus 7 for the head
  // and 2 for the tail, 18 in all. The second pass must produce exactly these counts for the
  // reserve to hold.
  for (unsigned char c : text) size += !escape(c).empty() ? escape(c).size() : c < 0x20 ? 6 : 1;
  CommandOutcome outcome;
  std::string& out = outcome.reply_text;
  out.reserve(size);
  out += kHead;
  for (unsigned char c : text) {
    if (std::string_view escaped = escape(c); !escaped.empty()) {
      out += escaped;
    } else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += kTail;
  return outcome;
}

std::string encode_reply(CommandOutcome outcome) {
  // text_reply always writes at least the head and tail, so a non-empty reply_text marks a
  // prewritten reply; it is moved out, not copied.
  if (!outcome.reply_text.empty()) return std::move(outcome.reply_text);
  // Replacement characters keep the reply valid even if a value holds invalid UTF-8.
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  if (outcome.ok) return nlohmann::json{{"ok", outcome.value}}.dump(-1, ' ', false, kReplace);
  return nlohmann::json{{"err", outcome.error}}.dump(-1, ' ', false, kReplace);
}

}  // namespace velmora
