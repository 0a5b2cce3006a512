// The per-run secret that binds the page's messages to the bridge script of the
// app's top frame. The host writes it into the bridge script's closure at start
// and answers only messages that begin with it; a frame or a page script that
// posts to the channel on its own cannot know it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr std::size_t kBridgeSecretLength = 64;  // hex digits of 32 random bytes

// A fresh secret from the kernel's random source, or nothing without one.
std::optional<std::string> new_bridge_secret();

// The bridge script with its placeholder replaced by `secret`, or nothing when
// the script has no placeholder.
std::optional<std::string> with_bridge_secret(std::string_view script, std::string_view secret);

// The message after its leading secret, or nothing when it does not begin with
// `secret`. Compared in constant time.
std::optional<std::string_view> message_after_secret(std::string_view message, std::string_view secret);

}  // namespace velmora
