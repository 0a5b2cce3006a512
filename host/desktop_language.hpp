// The desktop's language for the web engine and for the host's own texts.
#pragma once

#include <webkit2/webkit2.h>

#include "core/host_language.hpp"

namespace velmora {

// Hands the desktop's languages to the engine, which gives them to the page as navigator.languages.
void apply_desktop_languages(WebKitWebContext* context);

// The host's texts in the desktop's language.
const HostTexts& host_texts();

}  // namespace velmora
