#include "bridge_channel.hpp"

#include <cstring>
#include <memory>
#include <utility>

#include "core/bridge_secret.hpp"
#include "core/config.hpp"

namespace velmora {
namespace {

constexpr const char* kMessageChannel = "velmora";

struct Channel {
  const CommandRouter& router;
  const std::string secret;
  const std::string window;
  WebKitWebView* view;
  WebKitUserContentManager* content;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, Channel* channel) {
  JSCContext* js = jsc_value_get_context(value);
  auto refuse = [&](const char* why) {
    const char* current = webkit_web_view_get_uri(channel->view);
    g_message("invoke refused: %s (document %s)", why, current ? current : "(none)");
    g_autoptr(JSCValue) answer = jsc_value_new_string(js, encode_reply(CommandOutcome::failure("invoke refused")).c_str());
    webkit_script_message_reply_return_value(reply, answer);
    return TRUE;
  };
  // Only the bridge script of the app's own top document may reach the host: the
  // document is checked by its address, the caller by the run's secret.
  if (!is_own_page_uri(webkit_web_view_get_uri(channel->view))) return refuse("a document of another origin");
  if (!jsc_value_is_string(value)) return refuse("a message that is not text");
  g_autofree gchar* message = jsc_value_to_string(value);
  const std::size_t length = std::strlen(message);
  std::optional<std::string_view> body = message_after_secret({message, length}, channel->secret);
  if (!body) {
    explicit_bzero(message, length);
    return refuse("a message without the bridge's secret, from a frame or a script of its own");
  }
  webkit_script_message_reply_ref(reply);
  g_object_ref(js);
  auto answered = std::make_shared<bool>(false);
  auto answer_once = [reply, js, answered](CommandOutcome outcome) {
    if (std::exchange(*answered, true)) return;
    std::string text = encode_reply(std::move(outcome));
    g_autoptr(JSCValue) answer = jsc_value_new_string(js, text.c_str());
    wipe(text);
    wipe(outcome.value);
    webkit_script_message_reply_return_value(reply, answer);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };
  // The engine's C code is below this frame, and no exception may cross into it (see the README):
  // a handler that throws is answered as failed, unless it answered already, and the host goes on.
  // What it threw is not logged: a message may carry a secret.
  try {
    channel->router.handle_message(channel->window, *body, answer_once);
  } catch (...) {
    g_warning("a command's handler failed with an exception; answered as failed");
    answer_once(CommandOutcome::failure("the host could not run the command"));
  }
  // The message may have carried a secret: clear it before freeing.
  explicit_bzero(message, length);
  return TRUE;
}

// The engine may hold the content manager past the view: nothing reaches the router through it then.
void on_view_destroyed(WebKitWebView* view, Channel* channel) {
  g_signal_handlers_disconnect_by_data(view, channel);
  g_signal_handlers_disconnect_by_data(channel->content, channel);  // frees the channel
}

}  // namespace

WebKitUserContentManager* page_content_new(const PageScripts& scripts) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const std::string& source : scripts.sources) {
    g_autoptr(WebKitUserScript) script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
        nullptr);
    webkit_user_content_manager_add_script(content, script);
  }
  return content;
}

void open_bridge_channel(WebKitWebView* view, const CommandRouter& router, std::string bridge_secret,
                         std::string_view window) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  auto* channel = new Channel{router, std::move(bridge_secret), std::string(window), view, content};
  g_signal_connect_data(content, (std::string("script-message-with-reply-received::") + kMessageChannel).c_str(),
                        G_CALLBACK(on_message), channel,
                        +[](gpointer data, GClosure*) { delete static_cast<Channel*>(data); }, G_CONNECT_DEFAULT);
  g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroyed), channel);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageChannel, nullptr);
}

}  // namespace velmora
