// The folders the engine keeps the app's web data (local storage) and cache in,
// under the desktop's data and cache folders. They are made and checked before
// the engine starts: its sandbox binds them into the web process, and where it
// cannot, the engine ends the whole program without a word.
#pragma once

#include <optional>
#include <string>

#include "core/start_refusal.hpp"

namespace velmora {

std::string app_data_folder();   // $XDG_DATA_HOME/com.velmora.desktop
std::string app_cache_folder();  // $XDG_CACHE_HOME/com.velmora.desktop

// Makes both folders where they are missing. Returns why one cannot be used (it
// cannot be made, or is no folder this user may read and write), or nothing.
std::optional<StartRefusal> prepare_app_folders();

}  // namespace velmora
