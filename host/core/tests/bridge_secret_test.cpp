/*
 * Tests the bridge secret. new_bridge_secret yields distinct lowercase hex strings of
 * kBridgeSecretLength. with_bridge_secret replaces the script's placeholder and gives nullopt when
 * the script has none. message_after_secret passes on only what follows an exact secret prefix.
 */
#include <gtest/gtest.h>

#include "core/bridge_secret.hpp"

namespace velmora {
namespace {

TEST(BridgeSecret, IsFreshHexOfTheFixedLength) {
  std::optional<std::string> first = new_bridge_secret(), second = new_bridge_secret();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), kBridgeSecretLength);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos) << *first;
  EXPECT_NE(*first, *second);
}

TEST(BridgeSecret, IsWrittenIntoTheScriptsPlaceholder) {
  EXPECT_EQ(with_bridge_secret("const s = '@VELMORA_BRIDGE_SECRET@';", "abc"), "const s = 'abc';");
  EXPECT_EQ(with_bridge_secret("const s = '';", "abc"), std::nullopt);
}

TEST(BridgeSecret, OnlyMessagesThatBeginWithItGetThrough) {
  const std::string secret(kBridgeSecretLength, 'a');
  struct Case {
    std::string message;
    std::optional<std::string_view> body;
  };
  // almost differs from the secret only in its last character, so a comparison that stopped one
  // short would let it through. secret.substr(1) is one character too short to match at all.
  const std::string almost = std::string(kBridgeSecretLength - 1, 'a') + "b";
  for (const Case& c : {Case{secret + R"({"cmd":"x"})", R"({"cmd":"x"})"}, Case{secret, ""},
                        Case{R"({"cmd":"x"})", std::nullopt}, Case{almost + R"({"cmd":"x"})", std::nullopt},
                        Case{secret.substr(1), std::nullopt}, Case{"", std::nullopt}}) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(message_after_secret(c.message, secret), c.body);
  }
  // An empty secret is a prefix of every message, so it must be refused outright rather than
  // matched.
  EXPECT_EQ(message_after_secret(R"({"cmd":"x"})", ""), std::nullopt) << "an empty secret admits nothing";
}

}  // namespace
}  // namespace velmora
