/*
 * Holds the host's texts in English and Kiswahili and chooses between them from the desktop's
 * locale names or from the page's language argument. language_tags turns locale names into engine
 * tags; language_for walks those tags in order and takes the first whose language part
 * known_language recognises, falling back to English; host_texts_for joins the two steps.
 * with_count picks the form for one or for any other number and fills in {count}, and
 * more_urgent_alerts applies it to the alert summary.
 */
#include "host_language.hpp"

#include "bridge.hpp"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

// The fields follow HostTexts in declaration order, so a field added or moved there must be added
// at the same place here and in kKiswahili; the obstacle pairs follow StartObstacle's order. The
// underscore in "_OK" and "_Cancel" marks the button's access key.
constexpr HostTexts kEnglish{
    "_OK",
    "_Cancel",
    "The page stopped working",
    "It stopped three times within a minute, so VELMORA did not start it again on its own.",
    "Try again",
    "1 more urgent alert — open VELMORA",
    "{count} more urgent alerts — open VELMORA",
    "VELMORA cannot start",
    {
        {"the web content sandbox cannot be created: bubblewrap is missing",
         "Install the bubblewrap and xdg-dbus-proxy packages."},
        {"the web content sandbox cannot be created: this system allows no user namespaces",
         "Allow unprivileged user namespaces (sysctl kernel.unprivileged_userns_clone=1 and "
         "user.max_user_namespaces > 0), or build VELMORA with VELMORA_WEB_SANDBOX=off."},
        {"the web content sandbox cannot be created: a Flatpak marker was found, and the web engine then leaves "
         "its web process outside the sandbox",
         "Run VELMORA outside Flatpak; if this system is no Flatpak, remove the marker."},
        {"the web content sandbox cannot be created: a container marker was found, and in a container the web "
         "engine leaves its web process outside the sandbox where bubblewrap fails",
         "Run VELMORA outside the container, or let bubblewrap work in it (the command bwrap --ro-bind / / "
         "--proc /proc --dev /dev --unshare-all true must succeed)."},
        {"the web content sandbox cannot be created: bubblewrap fails on this system",
         "Check that this user can run bubblewrap (bwrap --ro-bind / / --proc /proc --dev /dev --unshare-all "
         "true), or build VELMORA with VELMORA_WEB_SANDBOX=off."},
        {"the web content sandbox cannot be created: the web engine started its web process outside it",
         "Run VELMORA where the web engine's sandbox works, or build it with VELMORA_WEB_SANDBOX=off."},
        {"its data folder cannot be used",
         "Make it a folder this user can write to, or set XDG_DATA_HOME to another folder."},
        {"its cache folder cannot be used",
         "Make it a folder this user can write to, or set XDG_CACHE_HOME to another folder."},
    },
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

// Keeps the same field order and obstacle order as kEnglish; the texts with {count} carry the
// placeholder so with_count can fill in the number.
constexpr HostTexts kKiswahili{
    "_Sawa",
    "_Ghairi",
    "Ukurasa umeacha kufanya kazi",
    "Umesimama mara tatu ndani ya dakika moja, kwa hiyo VELMORA haikuuanzisha tena yenyewe.",
    "Jaribu tena",
    "Tahadhari 1 zaidi ya dharura — fungua VELMORA",
    "Tahadhari {count} zaidi za dharura — fungua VELMORA",
    "VELMORA haiwezi kuanza",
    {
        {"mazingira salama ya maudhui ya wavuti hayawezi kuundwa: bubblewrap haipo",
         "Sakinisha vifurushi bubblewrap na xdg-dbus-proxy."},
        {"mazingira salama ya maudhui ya wavuti hayawezi kuundwa: mfumo huu hauruhusu user namespaces",
         "Ruhusu user namespaces kwa watumiaji wa kawaida (sysctl kernel.unprivileged_userns_clone=1 na "
         "user.max_user_namespaces > 0), au jenga VELMORA ikiwa na VELMORA_WEB_SANDBOX=off."},
        {"mazingira salama ya maudhui ya wavuti hayawezi kuundwa: alama ya Flatpak imepatikana, na hapo injini ya "
         "wavuti huendesha mchakato wake wa wavuti nje ya mazingira salama",
         "Endesha VELMORA nje ya Flatpak; ikiwa mfumo huu si Flatpak, ondoa alama hiyo."},
        {"mazingira salama ya maudhui ya wavuti hayawezi kuundwa: alama ya kontena imepatikana, na ndani ya kontena "
         "injini ya wavuti huendesha mchakato wake wa wavuti nje ya mazingira salama pale bubblewrap inaposhindwa",
         "Endesha VELMORA nje ya kontena, au iwezeshe bubblewrap kufanya kazi ndani yake (amri bwrap --ro-bind / / "
         "--proc /proc --dev /dev --unshare-all true lazima ifaulu)."},
        {"mazingira salama ya maudhui ya wavuti hayawezi kuundwa: bubblewrap inashindwa kwenye mfumo huu",
         "Hakikisha mtumiaji huyu anaweza kuendesha bubblewrap (bwrap --ro-bind / / --proc /proc --dev /dev "
         "--unshare-all true), au jenga VELMORA ikiwa na VELMORA_WEB_SANDBOX=off."},
        {"mazingira salama ya maudhui ya wavuti hayawezi kuundwa: injini ya wavuti ilianzisha mchakato wake wa "
         "wavuti nje ya mazingira hayo",
         "Endesha VELMORA mahali ambapo mazingira salama ya injini ya wavuti yanafanya kazi, au ijenge ikiwa na "
         "VELMORA_WEB_SANDBOX=off."},
        {"folda yake ya data haiwezi kutumika",
         "Ifanye iwe folda ambayo mtumiaji huyu anaweza kuandika ndani yake, au weka XDG_DATA_HOME kwenye folda "
         "nyingine."},
        {"folda yake ya akiba (cache) haiwezi kutumika",
         "Ifanye iwe folda ambayo mtumiaji huyu anaweza kuandika ndani yake, au weka XDG_CACHE_HOME kwenye folda "
         "nyingine."},
    },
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

// True only for a non-empty text whose every byte passes `is_class`; bytes go through unsigned
// char because the <cctype> functions take values in that range or EOF.
bool all_of_class(std::string_view text, int (*is_class)(int)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [is_class](unsigned char c) { return is_class(c) != 0; });
}

}  // namespace

std::vector<std::string> language_tags(const std::vector<std::string_view>& locale_names) {
  std::vector<std::string> tags;
  for (std::string_view name : locale_names) {
    // Drops the encoding and the modifier: "sw_KE.UTF-8" becomes "sw_KE".
    name = name.substr(0, name.find_first_of(".@"));
    const std::size_t split = name.find('_');
    const std::string_view language = name.substr(0, split);
    const std::string_view territory = split == std::string_view::npos ? std::string_view{} : name.substr(split + 1);
    // Needs two or three lowercase letters, which leaves out "C" and "POSIX" by size or case.
    if (language.size() < 2 || language.size() > 3 || !all_of_class(language, std::islower)) continue;
    // A name with an underscore needs a non-empty alphanumeric territory, so "sw_" is left out
    // rather than turned into "sw".
    if (split != std::string_view::npos && !all_of_class(territory, std::isalnum)) continue;
    std::string tag(language);
    if (!territory.empty()) tag.append("-").append(territory);
    // A repeated tag keeps its first place: "sw_KE.UTF-8" followed by "sw_KE" gives one "sw-KE".
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

std::string with_count(const char* one, const char* other, std::size_t count) {
  // Chosen by the count alone: 0 takes `other`, as do 2 and above.
  std::string text = count == 1 ? one : other;
  constexpr std::string_view kPlace = "{count}";
  // Only the first {count} is replaced; a text without it comes back unchanged. Example: 3 with
  // "{count} reports have not been sent…" gives "3 reports have not been sent…".
  if (std::size_t at = text.find(kPlace); at != std::string::npos) text.replace(at, kPlace.size(), std::to_string(count));
  return text;
}

// Any language other than Kiswahili gets the English texts.
const HostTexts& host_texts_in(Language language) { return language == Language::Kiswahili ? kKiswahili : kEnglish; }

Language language_for(const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    // Only the part before the first '-' is looked up, so "sw-KE" counts as Kiswahili. Tags
    // neither language knows are skipped: {"fr-FR", "sw-KE", "en"} gives Kiswahili, while
    // {"en-GB", "sw"} gives English.
    if (std::optional<Language> known = known_language(std::string_view(tag).substr(0, tag.find('-')))) return *known;
  }
  return Language::English;
}

const HostTexts& host_texts_for(const std::vector<std::string>& tags) { return host_texts_in(language_for(tags)); }

// An exact, case-sensitive match: "SW" or "sw-KE" give nothing.
std::optional<Language> known_language(std::string_view name) {
  if (name == "sw") return Language::Kiswahili;
  if (name == "en") return Language::English;
  return std::nullopt;
}

LanguageArgument language_argument(const nlohmann::json& args, std::string_view command) {
  StringArgument name = string_argument(args, "language", command);
  if (!name.value) return {std::nullopt, name.error};
  if (std::optional<Language> language = known_language(*name.value)) return {language, {}};
  // string_argument's error is passed on as it is; only a string other than "en" or "sw" gets this
  // error, which names the command.
  return {std::nullopt, "invalid args `language` for command `" + std::string(command) + "`: expected \"en\" or \"sw\""};
}

std::string more_urgent_alerts(const HostTexts& texts, std::size_t count) {
  // A count of 1 gives "1 more urgent alert — open VELMORA" in English, and 4 gives "4 more urgent
  // alerts — open VELMORA".
  return with_count(texts.one_more_urgent_alert, texts.more_urgent_alerts, count);
}

}  // namespace velmora
