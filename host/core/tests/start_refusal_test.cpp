/*
 * Checks the texts and formatting of a refused start. Each obstacle must have a non-empty reason
 * and advice in English and in Kiswahili, and the reasons must differ between the two.
 * refusal_line must stay on one line whatever its detail holds. refusal_message must give a
 * localised title and open its text with the reason as a sentence.
 */
#include <gtest/gtest.h>

#include "core/host_language.hpp"
#include "core/start_refusal.hpp"

namespace velmora {
namespace {

TEST(StartRefusal, EveryObstacleHasItsReasonAndAdviceInBothLanguages) {
  for (const HostTexts* texts : {&host_texts_for({"en"}), &host_texts_for({"sw"})}) {
    ASSERT_NE(texts->cannot_start, nullptr);
    // kStartObstacles is the length of each catalogue's obstacles array as used here.
    for (int i = 0; i < kStartObstacles; ++i) {
      SCOPED_TRACE(std::string(texts->cannot_start) + ", obstacle " + std::to_string(i));
      ASSERT_NE(texts->obstacles[i].reason, nullptr);
      ASSERT_NE(texts->obstacles[i].advice, nullptr);
      EXPECT_NE(std::string(texts->obstacles[i].reason), "");
      EXPECT_NE(std::string(texts->obstacles[i].advice), "");
    }
  }
  for (int i = 0; i < kStartObstacles; ++i) {
    // Matching reasons would mean one language's text stood in the other's catalogue.
    EXPECT_STRNE(host_texts_for({"en"}).obstacles[i].reason, host_texts_for({"sw"}).obstacles[i].reason) << i;
  }
}

TEST(StartRefusal, TheLineStaysOneLineWhateverTheDetailHolds) {
  const StartRefusal refusal{StartObstacle::kNoUserNamespaces, "bwrap: setting up uid map:\nPermission denied\r"};
  const std::string line = refusal_line(refusal);
  EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  EXPECT_EQ(line.rfind("VELMORA cannot start: ", 0), 0u) << line;
  // The line break becomes one space and the trailing carriage return another, hence "denied )".
  EXPECT_NE(line.find("(bwrap: setting up uid map: Permission denied )."), std::string::npos) << line;
}

TEST(StartRefusal, TheMessageBeginsItsReasonAsASentenceInTheGivenLanguage) {
  const StartRefusal folder{StartObstacle::kDataFolder, "/home/a/.local/share/com.velmora.desktop: Not a directory"};
  const RefusalMessage swahili = refusal_message(folder, host_texts_for({"sw"}));
  // The detail follows the reason in parentheses, and a blank line separates them from what comes
  // next.
  EXPECT_EQ(swahili.title, "VELMORA haiwezi kuanza");
  EXPECT_EQ(swahili.text.rfind("Folda yake ya data haiwezi kutumika (/home/a/.local/share/com.velmora.desktop: "
                               "Not a directory).\n\n",
                               0),
            0u)
      << swahili.text;
}

}  // namespace
}  // namespace velmora
