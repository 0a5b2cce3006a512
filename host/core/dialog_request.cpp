/*
 * Turns the page's message-dialog arguments into a DialogRequest or the first error met, and
 * prepares a label for a toolkit button. decode_dialog_request reads the required message, then
 * the buttons kind, then each optional text through line_argument, which writes into the request's
 * field only once the text passes every check.
 */
#include "dialog_request.hpp"

#include <algorithm>

#include "bridge.hpp"

namespace velmora {
namespace {

constexpr std::string_view kCommand = "message";

std::string invalid(std::string_view name, std::string_view why) {
  return "invalid args `" + std::string(name) + "` for command `" + std::string(kCommand) + "`: " + std::string(why);
}

// An optional one-line text: absent or null leaves `into` empty.
std::optional<std::string> line_argument(const nlohmann::json& args, std::string_view name, std::string& into) {
  auto found = args.find(name);
  if (found == args.end() || found->is_null()) return std::nullopt;
  StringArgument text = string_argument(args, name, kCommand);
  if (!text.value) return text.error;
  const std::string& value = *text.value;
  if (value.size() > kMaxDialogLabelBytes) return invalid(name, "longer than 200 bytes");
  if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
    return invalid(name, "a line break or control character");
  }
  // An empty string also counts as blank, since all_of holds over no characters; only spaces are
  // looked for because tabs and other controls were refused above.
  if (std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == ' '; })) return invalid(name, "blank");
  into = value;
  return std::nullopt;
}

}  // namespace

DecodedDialogRequest decode_dialog_request(const nlohmann::json& args) {
  StringArgument message = string_argument(args, "message", kCommand);
  if (!message.value) return {std::nullopt, message.error};
  DialogRequest request;
  request.message = std::move(*message.value);
  auto kind = args.find("buttons");
  if (kind != args.end() && !kind->is_null()) {
    if (*kind == "OkCancel") {
      request.ask = true;
    } else if (*kind != "Ok") {
      return {std::nullopt, invalid("buttons", "expected \"OkCancel\" or \"Ok\"")};
    }
  }
  for (auto [name, into] : {std::pair<std::string_view, std::string*>{"title", &request.title},
                            {"okLabel", &request.ok_label},
                            {"cancelLabel", &request.cancel_label}}) {
    if (std::optional<std::string> error = line_argument(args, name, *into)) return {std::nullopt, *error};
  }
  // An absent or null "buttons" means "Ok", so a cancelLabel without "OkCancel" is refused here
  // even when it is valid as text.
  if (!request.ask && !request.cancel_label.empty()) {
    return {std::nullopt, invalid("cancelLabel", "a dialog without a Cancel button")};
  }
  return {std::move(request), {}};
}

// Example: "Save_as" gives "_Save__as": the leading underscore makes the first character the
// access key, and each underscore of the page is doubled so it shows as written.
std::string button_label_of(std::string_view label) {
  std::string shown = "_";
  for (char c : label) {
    if (c == '_') shown += '_';
    shown += c;
  }
  return shown;
}

}  // namespace velmora
