#include "host_language.hpp"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

constexpr HostTexts kEnglish{
    "_OK",
    "_Cancel",
    "The page stopped working",
    "It stopped three times within a minute, so VELMORA did not start it again on its own.",
    "Try again",
    "1 more urgent alert — open VELMORA",
    "{count} more urgent alerts — open VELMORA",
};

constexpr HostTexts kKiswahili{
    "_Sawa",
    "_Ghairi",
    "Ukurasa umeacha kufanya kazi",
    "Umesimama mara tatu ndani ya dakika moja, kwa hiyo VELMORA haikuuanzisha tena yenyewe.",
    "Jaribu tena",
    "Tahadhari 1 zaidi ya dharura — fungua VELMORA",
    "Tahadhari {count} zaidi za dharura — fungua VELMORA",
};

bool all_of_class(std::string_view text, int (*is_class)(int)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [is_class](unsigned char c) { return is_class(c) != 0; });
}

}  // namespace

std::vector<std::string> language_tags(const std::vector<std::string_view>& locale_names) {
  std::vector<std::string> tags;
  for (std::string_view name : locale_names) {
    name = name.substr(0, name.find_first_of(".@"));
    const std::size_t split = name.find('_');
    const std::string_view language = name.substr(0, split);
    const std::string_view territory = split == std::string_view::npos ? std::string_view{} : name.substr(split + 1);
    if (language.size() < 2 || language.size() > 3 || !all_of_class(language, std::islower)) continue;
    if (split != std::string_view::npos && !all_of_class(territory, std::isalnum)) continue;
    std::string tag(language);
    if (!territory.empty()) tag.append("-").append(territory);
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

const HostTexts& host_texts_for(const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    const std::string_view language = std::string_view(tag).substr(0, tag.find('-'));
    if (language == "sw") return kKiswahili;
    if (language == "en") return kEnglish;
  }
  return kEnglish;
}

std::string more_urgent_alerts(const HostTexts& texts, std::size_t count) {
  if (count == 1) return texts.one_more_urgent_alert;
  std::string text = texts.more_urgent_alerts;
  constexpr std::string_view kCount = "{count}";
  text.replace(text.find(kCount), kCount.size(), std::to_string(count));
  return text;
}

}  // namespace velmora
