// The desktop's languages, as the web engine and the host's own texts use them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "start_refusal.hpp"
#include <nlohmann/json.hpp>

namespace velmora {

// POSIX locale names, most preferred first, as g_get_language_names() gives them from LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG ("sw_KE.UTF-8", "sw_KE", "sw", "C"), turned into the language tags
// the engine takes ("sw-KE", "sw"): encoding and modifier dropped, "C" and "POSIX" left out, each
// tag once. Names that are not a plain language[_TERRITORY] are left out too.
std::vector<std::string> language_tags(const std::vector<std::string_view>& locale_names);

// Why the host will not start, and what the user can do about it.
struct ObstacleTexts {
  const char* reason;
  const char* advice;
};

// The languages the app speaks.
enum class Language { English, Kiswahili };

// The host's texts in one language.
struct HostTexts {
  const char* ok;
  const char* cancel;
  const char* crash_title;
  const char* crash_text;
  const char* try_again;
  // The one notification that stands for grave ones a slow notification server could not take
  // one by one; "{count}" is replaced by their number.
  const char* one_more_urgent_alert;
  const char* more_urgent_alerts;
  const char* cannot_start;
  ObstacleTexts obstacles[kStartObstacles];  // in the order of StartObstacle
  // Background mode: the one notice that the app keeps running, its buttons, and what is said
  // while reports wait. A text with {count} has one form for 1 and one for any other number.
  const char* background_title;
  const char* background_body;
  const char* open;
  const char* quit;
  const char* still_sending_one;
  const char* still_sending_other;
  const char* not_all_sent;
  const char* quit_question_one;
  const char* quit_question_other;
};

const HostTexts& host_texts_in(Language language);

// `one` for a count of 1, `other` otherwise, with {count} replaced by the number.
std::string with_count(const char* one, const char* other, std::size_t count);

// English, or Kiswahili when it comes before English among `tags`.
Language language_for(const std::vector<std::string>& tags);
const HostTexts& host_texts_for(const std::vector<std::string>& tags);

// The summary of `count` grave notifications in `texts`' language.
std::string more_urgent_alerts(const HostTexts& texts, std::size_t count);

// The language the page names: "en" or "sw", as its catalogue is keyed; nothing else.
std::optional<Language> known_language(std::string_view name);

// The language argument of a command the page calls with the language it speaks, or the error text.
struct LanguageArgument {
  std::optional<Language> value;
  std::string error;
};
LanguageArgument language_argument(const nlohmann::json& args, std::string_view command);

}  // namespace velmora
