/*
 * Creates the per-run hex secret, writes it into the bridge script, and strips it from the front
 * of each incoming message.
 */
#include "bridge_secret.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace velmora {
namespace {

constexpr std::string_view kPlaceholder = "@VELMORA_BRIDGE_SECRET@";

}  // namespace

std::optional<std::string> new_bridge_secret() {
  std::array<std::uint8_t, kBridgeSecretLength / 2> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked or fail with EINTR; both cases loop until all 32
    // bytes are filled, and any other error gives nothing.
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno != EINTR) return std::nullopt;
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string secret;
  for (std::uint8_t byte : bytes) {
    secret.push_back(kHex[byte >> 4]);
    secret.push_back(kHex[byte & 0xf]);
  }
  return secret;
}

std::optional<std::string> with_bridge_secret(std::string_view script, std::string_view secret) {
  std::size_t at = script.find(kPlaceholder);
  if (at == std::string_view::npos) return std::nullopt;
  std::string result(script);
  result.replace(at, kPlaceholder.size(), secret);
  return result;
}

std::optional<std::string_view> message_after_secret(std::string_view message, std::string_view secret) {
  if (secret.empty() || message.size() < secret.size()) return std::nullopt;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    // Differences are ORed over every position with no early exit, so the time depends only on the
    // secret's length, not on where a mismatch lies.
    difference |= static_cast<unsigned char>(message[i] ^ secret[i]);
  }
  if (difference != 0) return std::nullopt;
  return message.substr(secret.size());
}

}  // namespace velmora
