#include "keychain.hpp"

#include <libsecret/secret.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/command_table.hpp"
#include "core/config.hpp"
#include "core/ordered_queue.hpp"
#include "startup_log.hpp"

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

constexpr const char* kStillLocked = "the Secret Service's collection is locked and was not unlocked";

enum class Action { Store, Read, Remove };

class CredentialQueue;

// One credential command on its way through the Secret Service. Each step's
// callback owns it and hands it on to the next asynchronous call.
struct CredentialCommand {
  Action action;
  std::string account;
  std::string argument_error;  // answered in turn, without touching the storage
  SecretValue* secret = nullptr;  // the text to store, in libsecret's non-pageable memory
  Reply reply;
  std::shared_ptr<CredentialQueue> queue;

  SecretService* service = nullptr;
  GList* found = nullptr;  // every item with this service and account, whoever wrote it
  GList* next_removal = nullptr;
  bool retried = false;

  ~CredentialCommand() {
    if (secret != nullptr) secret_value_unref(secret);
    forget_service();
  }
  void forget_service() {
    g_list_free_full(found, g_object_unref);
    found = nullptr;
    next_removal = nullptr;
    g_clear_object(&service);
  }
};

void begin(std::unique_ptr<CredentialCommand> command);

// Credential commands run one at a time and are answered in the order they
// came, so a read after a store sees the stored text; the main loop keeps
// serving the page while one waits on the bus or on an unlock prompt.
class CredentialQueue : public std::enable_shared_from_this<CredentialQueue> {
 public:
  void submit(std::unique_ptr<CredentialCommand> command) {
    command->queue = shared_from_this();
    commands_.push(std::move(command));
  }
  void finished() { commands_.done(); }

 private:
  void turn() {
    std::unique_ptr<CredentialCommand> command = commands_.take();
    if (!command->argument_error.empty()) {
      // Answered in its turn, so the answers keep the order of the calls.
      command->reply(CommandOutcome::failure(command->argument_error));
      commands_.done();
      return;
    }
    begin(std::move(command));
  }

  OrderedQueue<std::unique_ptr<CredentialCommand>> commands_{[this] { turn(); }};
};

// The storage's description of a failure, on one line.
std::string describe(GError* error) {
  if (error == nullptr) return "the Secret Service failed without a description";
  g_dbus_error_strip_remote_error(error);
  std::string text = error->message != nullptr ? error->message : "";
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  if (text.empty()) return "the Secret Service failed without a description";
  return text;
}

// The connection was lost, the service went away, or the daemon no longer
// knows the session libsecret opened with its predecessor (it restarted).
// Only these are worth one more try on a fresh connection. A refusal, a
// dismissed prompt or a service that does not know a method or an object
// would answer the same again.
bool is_connection_failure(const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)) return true;
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_DISCONNECTED:
        return true;
      default:
        break;
    }
  }
  g_autofree gchar* remote = g_dbus_error_get_remote_error(error);
  return g_strcmp0(remote, "org.freedesktop.Secret.Error.NoSession") == 0;
}

void finish(std::unique_ptr<CredentialCommand> command, CommandOutcome outcome) {
  std::shared_ptr<CredentialQueue> queue = std::move(command->queue);
  Reply reply = std::move(command->reply);
  command.reset();
  reply(std::move(outcome));
  queue->finished();
}

void fail_or_retry(std::unique_ptr<CredentialCommand> command, GError* error) {
  if (is_connection_failure(error) && !command->retried) {
    // libsecret's shared connection keeps the session it opened with the
    // daemon it first met; after a restart only a new one works.
    command->retried = true;
    command->forget_service();
    secret_service_disconnect();
    begin(std::move(command));
    return;
  }
  finish(std::move(command), CommandOutcome::failure(describe(error)));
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

void remove_next(std::unique_ptr<CredentialCommand> command);

void on_removed(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CredentialCommand> command(static_cast<CredentialCommand*>(data));
  g_autoptr(GError) error = nullptr;
  if (!secret_item_delete_finish(SECRET_ITEM(source), result, &error)) return fail_or_retry(std::move(command), error);
  remove_next(std::move(command));
}

void remove_next(std::unique_ptr<CredentialCommand> command) {
  if (command->next_removal == nullptr) return finish(std::move(command), CommandOutcome::success());
  auto* item = SECRET_ITEM(command->next_removal->data);
  command->next_removal = command->next_removal->next;
  secret_item_delete(item, nullptr, on_removed, command.release());
}

void on_secret_replaced(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CredentialCommand> command(static_cast<CredentialCommand*>(data));
  g_autoptr(GError) error = nullptr;
  if (!secret_item_set_secret_finish(SECRET_ITEM(source), result, &error)) {
    return fail_or_retry(std::move(command), error);
  }
  // One item per account: any other one (another program's, say) would be read instead some day.
  command->next_removal = command->found->next;
  remove_next(std::move(command));
}

void on_created(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CredentialCommand> command(static_cast<CredentialCommand*>(data));
  g_autoptr(GError) error = nullptr;
  if (!secret_password_store_finish(result, &error)) return fail_or_retry(std::move(command), error);
  finish(std::move(command), CommandOutcome::success());
}

void store(std::unique_ptr<CredentialCommand> command) {
  if (command->found != nullptr) {
    auto* item = SECRET_ITEM(command->found->data);
    SecretValue* secret = command->secret;
    secret_item_set_secret(item, secret, nullptr, on_secret_replaced, command.release());
    return;
  }
  // The default collection, created or unlocked by the service as it sees fit.
  const std::string label = std::string(kHostConfig.product_name) + " (" + command->account + ")";
  const std::string account = command->account;
  SecretValue* secret = command->secret;
  secret_password_store_binary(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret, nullptr,
                               on_created, command.release(), "service", service_name(), "account", account.c_str(),
                               nullptr);
}

void read(std::unique_ptr<CredentialCommand> command) {
  if (command->found == nullptr) return finish(std::move(command), CommandOutcome::success());
  g_autoptr(SecretValue) value = secret_item_get_secret(SECRET_ITEM(command->found->data));
  if (value == nullptr) return finish(std::move(command), CommandOutcome::failure("the stored secret could not be read"));
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  if (!is_utf8(bytes, length)) {
    return finish(std::move(command), CommandOutcome::failure("the stored secret is not UTF-8 encoded"));
  }
  // Written once, straight from libsecret's memory into the reply text, which
  // the bridge wipes once the engine has it. Copies beyond the host's reach:
  // the engine's string made from that reply, the page's parsed text and
  // whatever the page makes of it (garbage-collected, never wiped); on the way
  // in, the page's JSON text of a store and the message the engine delivered.
  finish(std::move(command), CommandOutcome::text_reply(std::string_view(bytes, length)));
}

void on_searched(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CredentialCommand> command(static_cast<CredentialCommand*>(data));
  g_autoptr(GError) error = nullptr;
  command->found = secret_service_search_finish(SECRET_SERVICE(source), result, &error);
  if (error != nullptr) return fail_or_retry(std::move(command), error);
  // The search asked to unlock; an item still locked means the prompt was dismissed or refused.
  for (GList* item = command->found; item != nullptr; item = item->next) {
    if (secret_item_get_locked(SECRET_ITEM(item->data))) {
      return finish(std::move(command), CommandOutcome::failure(kStillLocked));
    }
  }
  switch (command->action) {
    case Action::Store: return store(std::move(command));
    case Action::Read: return read(std::move(command));
    case Action::Remove:
      command->next_removal = command->found;
      return remove_next(std::move(command));
  }
}

void on_service(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CredentialCommand> command(static_cast<CredentialCommand*>(data));
  g_autoptr(GError) error = nullptr;
  command->service = secret_service_get_finish(result, &error);
  if (command->service == nullptr) return fail_or_retry(std::move(command), error);
  g_autoptr(GHashTable) attributes = secret_attributes_build(credential_schema(), "service", service_name(), "account",
                                                             command->account.c_str(), nullptr);
  auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                              (command->action == Action::Read ? SECRET_SEARCH_LOAD_SECRETS : 0));
  SecretService* service = command->service;
  secret_service_search(service, credential_schema(), attributes, flags, nullptr, on_searched, command.release());
}

void begin(std::unique_ptr<CredentialCommand> command) {
  secret_service_get(SECRET_SERVICE_OPEN_SESSION, nullptr, on_service, command.release());
}

// The account names one credential; a NUL inside it would end the name early
// for the Secret Service, making "a\0b" and "a" the same account.
StringArgument account_argument(const nlohmann::json& args, std::string_view command) {
  StringArgument user = string_argument(args, "user", command);
  if (user.value && user.value->find('\0') != std::string::npos) {
    return {std::nullopt, "invalid args `user` for command `" + std::string(command) +
                              "`: the account name must not contain U+0000"};
  }
  return user;
}

CommandHandler credential_command(std::shared_ptr<CredentialQueue> queue, Action action, std::string_view name) {
  return [queue = std::move(queue), action, name](const nlohmann::json& args, const Reply& reply) {
    auto command = std::make_unique<CredentialCommand>();
    command->action = action;
    command->reply = reply;
    if (action == Action::Read) {
      startup_mark("keychain-asked");
      command->reply = [reply](CommandOutcome outcome) {
        startup_mark("keychain-answered");
        reply(std::move(outcome));
      };
    }
    StringArgument user = account_argument(args, name);
    if (!user.value) {
      command->argument_error = user.error;
    } else {
      command->account = std::move(*user.value);
    }
    if (user.value && action == Action::Store) {
      StringArgument password = string_argument(args, "password", name);
      if (!password.value) {
        command->argument_error = password.error;
      } else {
        // Stored with its length, so a text holding U+0000 is kept whole; the value
        // copies the bytes into libsecret's non-pageable memory and wipes them on release.
        command->secret = secret_value_new(password.value->data(), static_cast<gssize>(password.value->size()),
                                           "text/plain");
        wipe(*password.value);
      }
    }
    queue->submit(std::move(command));
  };
}

}  // namespace

KeychainCommands keychain_commands() {
  // The connection and its session, not any secret, while the window and the web process start:
  // libsecret keeps the service it opened, so the page's first read costs one search.
  secret_service_get(SECRET_SERVICE_OPEN_SESSION, nullptr, [](GObject*, GAsyncResult* result, gpointer) {
    g_autoptr(SecretService) service = secret_service_get_finish(result, nullptr);
  }, nullptr);
  auto queue = std::make_shared<CredentialQueue>();
  return {credential_command(queue, Action::Store, commands::kKeychainSet.name),
          credential_command(queue, Action::Read, commands::kKeychainGet.name),
          credential_command(queue, Action::Remove, commands::kKeychainDelete.name)};
}

}  // namespace velmora
