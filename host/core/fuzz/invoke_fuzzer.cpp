// Any bytes as an invoke message: exactly one reply, a documented error text or
// an answer, and a reply text the page can parse.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/bridge.hpp"
#include "core/command_table.hpp"
#include "core/dialog_request.hpp"
#include "core/host_language.hpp"

namespace {

using namespace velmora;

// Decodes arguments the way the credential commands do, without touching storage.
void decode_like_keychain_set(const nlohmann::json& args, const Reply& reply) {
  StringArgument user = string_argument(args, "user", "keychain_set");
  if (!user.value) return reply(CommandOutcome::failure(user.error));
  StringArgument password = string_argument(args, "password", "keychain_set");
  if (!password.value) return reply(CommandOutcome::failure(password.error));
  reply(CommandOutcome::success(*user.value + *password.value));
}

// Decodes the language the page says it speaks, as the host does.
void decode_language(const nlohmann::json& args, const Reply& reply) {
  LanguageArgument language = language_argument(args, commands::kSetLanguage.name);
  if (!language.value) return reply(CommandOutcome::failure(language.error));
  reply(CommandOutcome::success());
}

// Decodes a message dialog's request, as the host does before it shows one.
void decode_dialog(const nlohmann::json& args, const Reply& reply) {
  DecodedDialogRequest request = decode_dialog_request(args);
  if (!request.value) return reply(CommandOutcome::failure(request.error));
  reply(CommandOutcome::success(request.value->title + request.value->ok_label + request.value->cancel_label));
}

// The host's table, and a command granted to another window than the one that calls.
constexpr CommandEntry kShellOpen{"plugin:shell|open", "other"};
const CommandRouter& router() {
  static const CommandRouter instance({
      {commands::kKeychainSet, decode_like_keychain_set},
      {commands::kNotificationNotify, decode_like_keychain_set},
      {commands::kDialogMessage, decode_dialog},
      {commands::kSetLanguage, decode_language},
      {kShellOpen, [](const nlohmann::json&, const Reply&) { std::abort(); }},
  });
  return instance;
}

bool documented(const std::string& error) {
  static const std::string_view prefixes[] = {"invalid args `", "Command ", "invoke message "};
  for (std::string_view prefix : prefixes) {
    if (error.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view message(reinterpret_cast<const char*>(data), size);
  int replies = 0;
  router().handle_message(kHostConfig.window.label, message, [&](CommandOutcome outcome) {
    ++replies;
    if (!outcome.ok && !documented(outcome.error)) std::abort();
    nlohmann::json parsed = nlohmann::json::parse(encode_reply(outcome), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || parsed.size() != 1) std::abort();
  });
  if (replies != 1) std::abort();
  return 0;
}
