/*
 * Checks how the host picks its own language and texts. language_tags turns locale names into tags
 * in their given order. It drops the codeset and modifier, turns the underscore into a hyphen,
 * skips C, POSIX and malformed names, and keeps each tag once. host_texts_for chooses the
 * catalogue by the first listed tag whose language it has. The count helpers choose a singular or
 * plural text. language_argument accepts only "en" or "sw" from the page, with exact error texts
 * otherwise.
 */
#include <gtest/gtest.h>

#include "core/host_language.hpp"

namespace velmora {
namespace {

TEST(HostLanguage, TurnsLocaleNamesIntoLanguageTags) {
  struct Case {
    std::vector<std::string_view> names;
    std::vector<std::string> tags;
  };
  // In the last row the empty name, the one-letter "x", the upper-case "SW_KE" and the name with a
  // space are all skipped. The two "sw_KE" give a single "sw-KE".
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
  // No catalogue for fr-FR, so the next tag, sw, decides.
  EXPECT_STREQ(host_texts_for({"fr-FR", "sw"}).try_again, "Jaribu tena");
  // en-KE comes first, so English wins although sw-KE follows.
  EXPECT_STREQ(host_texts_for({"en-KE", "sw-KE"}).try_again, "Try again");
  EXPECT_STREQ(host_texts_for({"de-DE"}).try_again, "Try again");
  // With no preference the English texts are used.
  EXPECT_STREQ(host_texts_for({}).cancel, "_Cancel");
  EXPECT_STREQ(host_texts_for({"sw"}).cancel, "_Ghairi");
}

TEST(HostLanguage, SumsUpUrgentAlertsInEitherLanguage) {
  EXPECT_EQ(more_urgent_alerts(host_texts_for({"en"}), 3), "3 more urgent alerts — open VELMORA");
  EXPECT_EQ(more_urgent_alerts(host_texts_for({"en"}), 1), "1 more urgent alert — open VELMORA");
  EXPECT_EQ(more_urgent_alerts(host_texts_for({"sw"}), 12), "Tahadhari 12 zaidi za dharura — fungua VELMORA");
  EXPECT_EQ(more_urgent_alerts(host_texts_for({"sw"}), 1), "Tahadhari 1 zaidi ya dharura — fungua VELMORA");
}

TEST(HostLanguage, ThePageNamesOnlyALanguageItsCatalogueHas) {
  struct Case {
    const char* args;
    std::optional<Language> language;
    const char* error;  // when refused
  };
  // Only the exact tags are taken. A region, upper case, a trailing NUL character or an empty
  // string are refused. A JSON array is reported as a missing key, like an empty object.
  const Case cases[] = {
      {R"({"language":"en"})", Language::English, ""},
      {R"({"language":"sw"})", Language::Kiswahili, ""},
      {R"({"language":"sw-KE"})", std::nullopt, "invalid args `language` for command `set_language`: expected \"en\" or \"sw\""},
      {R"({"language":"SW"})", std::nullopt, "invalid args `language` for command `set_language`: expected \"en\" or \"sw\""},
      {R"({"language":"system"})", std::nullopt, "invalid args `language` for command `set_language`: expected \"en\" or \"sw\""},
      {R"({"language":""})", std::nullopt, "invalid args `language` for command `set_language`: expected \"en\" or \"sw\""},
      {R"({"language":"sw\u0000"})", std::nullopt, "invalid args `language` for command `set_language`: expected \"en\" or \"sw\""},
      {R"({"language":1})", std::nullopt,
       "invalid args `language` for command `set_language`: invalid type: integer `1`, expected a string"},
      {R"({})", std::nullopt,
       "invalid args `language` for command `set_language`: command set_language missing required key language"},
      {R"([])", std::nullopt,
       "invalid args `language` for command `set_language`: command set_language missing required key language"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    LanguageArgument decoded = language_argument(nlohmann::json::parse(c.args), "set_language");
    EXPECT_EQ(decoded.value, c.language);
    EXPECT_EQ(decoded.error, c.error);
  }
}

TEST(HostLanguage, CountsReportsInBothLanguages) {
  const HostTexts& en = host_texts_for({"en"});
  const HostTexts& sw = host_texts_for({"sw"});
  // With a count of 1 the singular text is used, otherwise the plural one, and the number is put
  // in its place.
  EXPECT_EQ(with_count(en.quit_question_one, en.quit_question_other, 1),
            "1 report has not been sent. Quit anyway? It will be sent the next time VELMORA runs.");
  EXPECT_EQ(with_count(en.still_sending_one, en.still_sending_other, 3),
            "VELMORA is still sending 3 reports. It will close when the reports are sent.");
  EXPECT_EQ(with_count(sw.still_sending_one, sw.still_sending_other, 2),
            "VELMORA bado inatuma ripoti 2. Itafungwa ripoti zikishatumwa.");
}

}  // namespace
}  // namespace velmora
