// The desktop's language for the web engine; the app's, once its page has said it, for the host's own texts.
#pragma once

#include <webkit2/webkit2.h>

#include "core/bridge.hpp"
#include "core/host_language.hpp"

namespace velmora {

// Hands the desktop's languages to the engine, which gives them to the page as navigator.languages.
void apply_desktop_languages(WebKitWebContext* context);

// The handler of "set_language", by which the page says the language it speaks. A new host's texts
// follow the desktop's language until its page has said one.
CommandHandler language_command();

// The host's texts in the language the page last said, or the desktop's before it has said one.
const HostTexts& host_texts();

}  // namespace velmora
