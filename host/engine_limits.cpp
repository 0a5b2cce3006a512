/*
 * Cuts down what the engine offers on its own. A context-menu handler removes every separator and
 * every entry except text editing, spelling and copying a link's address. A download-started
 * handler logs the request's URI and cancels the download. limit_context_menu and refuse_downloads
 * only connect these handlers, so each view and context must be passed to them before the page can
 * open a menu or start a download.
 */
#include "engine_limits.hpp"

namespace velmora {
namespace {

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  // A copy, because removing an item from the menu changes the menu's own list while this loop
  // walks it.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* item = items; item != nullptr; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    // Separators go too: what is left is one short group.
    if (webkit_context_menu_item_is_separator(entry) ||
        !is_offered_menu_action(webkit_context_menu_item_get_stock_action(entry))) {
      webkit_context_menu_remove(menu, entry);
    }
  }
  g_list_free(items);
  // TRUE shows no menu at all, rather than an empty one.
  return webkit_context_menu_get_n_items(menu) == 0;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  g_message("refused a download of %s", uri != nullptr ? uri : "(none)");
  webkit_download_cancel(download);
}

}  // namespace

bool is_offered_menu_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      return true;
    // Everything else goes, including NO_ACTION and the CUSTOM action of entries the engine did
    // not define.
    default:
      return false;
  }
}

void limit_context_menu(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

void refuse_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace velmora
