#include <gtest/gtest.h>

#include "core/host_language.hpp"

namespace velmora {
namespace {

TEST(HostLanguage, TurnsLocaleNamesIntoLanguageTags) {
  struct Case {
    std::vector<std::string_view> names;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {{"sw_KE.UTF-8", "sw_KE", "sw.UTF-8", "sw", "C"}, {"sw-KE", "sw"}},
      {{"en_GB.UTF-8@euro", "en_GB", "en", "C"}, {"en-GB", "en"}},
      {{"sw_KE:en_US", "de_DE", "C"}, {"de-DE"}},  // a list that was not split is no name
      {{"C", "POSIX", "C.UTF-8"}, {}},
      {{"", "x", "SW_KE", "sw_K E", "sw_KE", "sw_KE"}, {"sw-KE"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(language_tags(c.names), c.tags);
  }
}

TEST(HostLanguage, SpeaksKiswahiliWhenTheDesktopPrefersItToEnglish) {
  EXPECT_STREQ(host_texts_for({"sw-KE", "sw"}).try_again, "Jaribu tena");
  EXPECT_STREQ(host_texts_for({"fr-FR", "sw"}).try_again, "Jaribu tena");
  EXPECT_STREQ(host_texts_for({"en-KE", "sw-KE"}).try_again, "Try again");
  EXPECT_STREQ(host_texts_for({"de-DE"}).try_again, "Try again");
  EXPECT_STREQ(host_texts_for({}).cancel, "_Cancel");
  EXPECT_STREQ(host_texts_for({"sw"}).cancel, "_Ghairi");
}

TEST(HostLanguage, SumsUpUrgentAlertsInEitherLanguage) {
  EXPECT_EQ(more_urgent_alerts(host_texts_for({"en"}), 3), "3 more urgent alerts — open VELMORA");
  EXPECT_EQ(more_urgent_alerts(host_texts_for({"en"}), 1), "1 more urgent alert — open VELMORA");
  EXPECT_EQ(more_urgent_alerts(host_texts_for({"sw"}), 12), "Tahadhari 12 zaidi za dharura — fungua VELMORA");
  EXPECT_EQ(more_urgent_alerts(host_texts_for({"sw"}), 1), "Tahadhari 1 zaidi ya dharura — fungua VELMORA");
}

}  // namespace
}  // namespace velmora
