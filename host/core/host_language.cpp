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
    "VELMORA is running in the background",
    "Alerts keep arriving while the window is closed.",
    "Open",
    "Quit",
    "VELMORA is still sending 1 report. It will close when the report is sent.",
    "VELMORA is still sending {count} reports. It will close when the reports are sent.",
    "VELMORA could not send every report. Open it to see why.",
    "1 report has not been sent. Quit anyway? It will be sent the next time VELMORA runs.",
    "{count} reports have not been sent. Quit anyway? They will be sent the next time VELMORA runs.",
};

constexpr HostTexts kKiswahili{
    "_Sawa",
    "_Ghairi",
    "Ukurasa umeacha kufanya kazi",
    "Umesimama mara tatu ndani ya dakika moja, kwa hiyo VELMORA haikuuanzisha tena yenyewe.",
    "Jaribu tena",
    "VELMORA inaendelea kufanya kazi chinichini",
    "Tahadhari zinaendelea kufika dirisha likiwa limefungwa.",
    "Fungua",
    "Funga kabisa",
    "VELMORA bado inatuma ripoti 1. Itafungwa ripoti ikishatumwa.",
    "VELMORA bado inatuma ripoti {count}. Itafungwa ripoti zikishatumwa.",
    "VELMORA haikuweza kutuma kila ripoti. Ifungue uone sababu.",
    "Ripoti 1 haijatumwa. Ungependa kufunga hata hivyo? Itatumwa VELMORA itakapofunguliwa tena.",
    "Ripoti {count} hazijatumwa. Ungependa kufunga hata hivyo? Zitatumwa VELMORA itakapofunguliwa tena.",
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

std::string with_count(const char* one, const char* other, std::size_t count) {
  std::string text = count == 1 ? one : other;
  constexpr std::string_view kPlace = "{count}";
  if (std::size_t at = text.find(kPlace); at != std::string::npos) text.replace(at, kPlace.size(), std::to_string(count));
  return text;
}

const HostTexts& host_texts_for(const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    const std::string_view language = std::string_view(tag).substr(0, tag.find('-'));
    if (language == "sw") return kKiswahili;
    if (language == "en") return kEnglish;
  }
  return kEnglish;
}

}  // namespace velmora
