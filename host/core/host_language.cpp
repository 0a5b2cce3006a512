#include "host_language.hpp"

#include "bridge.hpp"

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
    "Open",
};

constexpr HostTexts kKiswahili{
    "_Sawa",
    "_Ghairi",
    "Ukurasa umeacha kufanya kazi",
    "Umesimama mara tatu ndani ya dakika moja, kwa hiyo VELMORA haikuuanzisha tena yenyewe.",
    "Jaribu tena",
    "Fungua",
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

const HostTexts& host_texts_in(Language language) { return language == Language::Kiswahili ? kKiswahili : kEnglish; }

Language language_for(const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    if (std::optional<Language> known = known_language(std::string_view(tag).substr(0, tag.find('-')))) return *known;
  }
  return Language::English;
}

const HostTexts& host_texts_for(const std::vector<std::string>& tags) { return host_texts_in(language_for(tags)); }

std::optional<Language> known_language(std::string_view name) {
  if (name == "sw") return Language::Kiswahili;
  if (name == "en") return Language::English;
  return std::nullopt;
}

LanguageArgument language_argument(const nlohmann::json& args, std::string_view command) {
  StringArgument name = string_argument(args, "language", command);
  if (!name.value) return {std::nullopt, name.error};
  if (std::optional<Language> language = known_language(*name.value)) return {language, {}};
  return {std::nullopt, "invalid args `language` for command `" + std::string(command) + "`: expected \"en\" or \"sw\""};
}

}  // namespace velmora
