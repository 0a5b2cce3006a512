#include "keychain.hpp"

#include <libsecret/secret.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "config.hpp"

namespace velmora {
namespace {

// Items are found by their attributes alone, so an item stored by another
// client with the same service and account is the same credential.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = {
      "com.velmora.desktop.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  return &schema;
}

const char* service_name() {
  static const std::string name(kHostConfig.identifier);
  return name.c_str();
}

// Runs one storage call; when it fails, drops libsecret's shared connection and
// tries once more. That connection keeps an encryption session with the daemon
// it first met: after the daemon restarts (a crash, a new login) every call
// would fail on the stale session until the app restarted.
template <typename Call>
auto with_fresh_connection_on_failure(Call call, GError** error) {
  auto result = call(error);
  if (*error != nullptr) {
    g_clear_error(error);
    secret_service_disconnect();
    result = call(error);
  }
  return result;
}

// The storage's description of a failure, on one line.
std::string describe(GError* error) {
  if (error == nullptr) return "the Secret Service failed without a description";
  g_dbus_error_strip_remote_error(error);
  std::string text = error->message != nullptr ? error->message : "";
  g_error_free(error);
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  if (text.empty()) return "the Secret Service failed without a description";
  return text;
}

// UTF-8 validity over the whole buffer; a NUL byte is a valid character here,
// though GLib's validator stops at one.
bool is_utf8(const char* data, gsize length) {
  const char* end = data + length;
  while (data < end) {
    const char* nul = static_cast<const char*>(std::memchr(data, '\0', static_cast<size_t>(end - data)));
    const char* stop = nul != nullptr ? nul : end;
    if (!g_utf8_validate(data, stop - data, nullptr)) return false;
    data = nul != nullptr ? nul + 1 : end;
  }
  return true;
}

void keychain_set(const nlohmann::json& args, const Reply& reply) {
  StringArgument user = string_argument(args, "user", "keychain_set");
  if (!user.value) return reply(CommandOutcome::failure(user.error));
  StringArgument password = string_argument(args, "password", "keychain_set");
  if (!password.value) return reply(CommandOutcome::failure(password.error));

  // Stored with its length, so a text holding U+0000 is kept whole; the value
  // copies the bytes into libsecret's non-pageable memory and wipes them on release.
  SecretValue* value = secret_value_new(password.value->data(), static_cast<gssize>(password.value->size()),
                                        "text/plain");
  wipe(*password.value);
  const std::string label = std::string(kHostConfig.product_name) + " (" + *user.value + ")";
  GError* error = nullptr;
  gboolean stored = with_fresh_connection_on_failure(
      [&](GError** failure) {
        return secret_password_store_binary_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                                 nullptr, failure, "service", service_name(), "account",
                                                 user.value->c_str(), nullptr);
      },
      &error);
  secret_value_unref(value);
  if (!stored) return reply(CommandOutcome::failure(describe(error)));
  reply(CommandOutcome::success());
}

void keychain_get(const nlohmann::json& args, const Reply& reply) {
  StringArgument user = string_argument(args, "user", "keychain_get");
  if (!user.value) return reply(CommandOutcome::failure(user.error));

  GError* error = nullptr;
  SecretValue* value = with_fresh_connection_on_failure(
      [&](GError** failure) {
        return secret_password_lookup_binary_sync(credential_schema(), nullptr, failure, "service", service_name(),
                                                  "account", user.value->c_str(), nullptr);
      },
      &error);
  if (error != nullptr) return reply(CommandOutcome::failure(describe(error)));
  if (value == nullptr) return reply(CommandOutcome::success());

  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  if (!is_utf8(bytes, length)) {
    secret_value_unref(value);
    return reply(CommandOutcome::failure("the stored secret is not UTF-8 encoded"));
  }
  std::string secret(bytes, length);
  secret_value_unref(value);
  CommandOutcome outcome = CommandOutcome::success(secret);
  wipe(secret);
  reply(std::move(outcome));
}

void keychain_delete(const nlohmann::json& args, const Reply& reply) {
  StringArgument user = string_argument(args, "user", "keychain_delete");
  if (!user.value) return reply(CommandOutcome::failure(user.error));

  // Whether anything was removed does not matter: an absent credential answers null too.
  GError* error = nullptr;
  with_fresh_connection_on_failure(
      [&](GError** failure) {
        return secret_password_clear_sync(credential_schema(), nullptr, failure, "service", service_name(), "account",
                                          user.value->c_str(), nullptr);
      },
      &error);
  if (error != nullptr) return reply(CommandOutcome::failure(describe(error)));
  reply(CommandOutcome::success());
}

}  // namespace

void register_keychain_commands(CommandRouter& router) {
  router.add_command("keychain_set", keychain_set);
  router.add_command("keychain_get", keychain_get);
  router.add_command("keychain_delete", keychain_delete);
}

}  // namespace velmora
