// A credential passed through the bridge leaves no copy in the process's heap,
// freed blocks included: the heap is read back through /proc/self/mem (which
// the sanitizers do not watch) and searched for any stretch of the secret.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/bridge.hpp"
#include "core/command_table.hpp"
#include "core/config.hpp"

namespace velmora {
namespace {

// Long enough to make the parser grow its buffers several times; any 12 bytes
// of it are distinctive.
constexpr std::size_t kSecretLength = 600;
constexpr char kSecretUnit[] = "Kq7vW";
constexpr std::size_t kSearched = 12;

void append_secret(std::string& out) {
  for (std::size_t i = 0; i < kSecretLength; ++i) out += kSecretUnit[i % (sizeof kSecretUnit - 1)];
}

// The number of places in the heap and in anonymous memory (where the
// sanitizers keep theirs) that hold a stretch of the secret.
int copies_in_memory() {
  std::string needle;
  for (std::size_t i = 0; i < kSearched; ++i) needle += kSecretUnit[i % (sizeof kSecretUnit - 1)];
  std::ifstream maps("/proc/self/maps");
  const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(memory, 0);
  int copies = 0;
  std::vector<char> chunk(1 << 20);
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, path;
    fields >> range >> permissions >> offset >> device >> inode >> path;
    if (permissions.substr(0, 2) != "rw" || (!path.empty() && path != "[heap]")) continue;
    const std::size_t dash = range.find('-');
    const unsigned long start = std::stoul(range.substr(0, dash), nullptr, 16);
    const unsigned long end = std::stoul(range.substr(dash + 1), nullptr, 16);
    // The sanitizers' shadow reservations are huge and hold no copies.
    if (end - start > (64ul << 20)) continue;
    for (unsigned long at = start; at < end; at += chunk.size() - kSearched) {
      const std::size_t want = std::min<unsigned long>(chunk.size(), end - at);
      const ssize_t got = pread(memory, chunk.data(), want, static_cast<off_t>(at));
      if (got <= 0) break;
      for (const char* p = chunk.data(); (p = static_cast<const char*>(
                                              memmem(p, chunk.data() + got - p, needle.data(), needle.size())));
           p += needle.size()) {
        ++copies;
      }
      if (static_cast<std::size_t>(got) < want || at + got >= end) break;
    }
  }
  close(memory);
  explicit_bzero(needle.data(), needle.size());
  explicit_bzero(chunk.data(), chunk.size());
  return copies;
}

TEST(FreedMemory, ACredentialMessageLeavesNoCopyOfItsSecret) {
  // Decodes its arguments the way the credential commands do, then wipes its copy.
  CommandRouter router({{commands::kKeychainSet, [](const nlohmann::json& args, const Reply& reply) {
                           StringArgument password = string_argument(args, "password", "keychain_set");
                           ASSERT_TRUE(password.value) << password.error;
                           EXPECT_EQ(password.value->size(), kSecretLength);
                           wipe(*password.value);
                           reply(CommandOutcome::success());
                         }}});
  ASSERT_EQ(copies_in_memory(), 0) << "the premise: no copy before the message";

  std::string message;
  message.reserve(kSecretLength + 100);
  message += R"({"cmd":"keychain_set","args":{"user":"default","password":")";
  append_secret(message);
  message += R"("}})";
  // The premise: the search finds the secret where it is.
  ASSERT_GE(copies_in_memory(), 1);
  std::optional<CommandOutcome> outcome;
  router.handle_message("main", message, [&](CommandOutcome o) { outcome = std::move(o); });
  explicit_bzero(message.data(), message.size());
  ASSERT_TRUE(outcome && outcome->ok);
  EXPECT_EQ(copies_in_memory(), 0) << "freed blocks still hold the secret";
}

}  // namespace
}  // namespace velmora
