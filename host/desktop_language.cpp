#include "desktop_language.hpp"

#include "core/command_table.hpp"

namespace velmora {

namespace {

// From LANGUAGE, LC_ALL, LC_MESSAGES and LANG; only the names are read, so a locale that is not
// generated on this machine still gives its language.
std::vector<std::string> desktop_language_tags() {
  std::vector<std::string_view> names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) names.emplace_back(*name);
  return language_tags(names);
}

}  // namespace

void apply_desktop_languages(WebKitWebContext* context) {
  // Set always: the engine keeps the list for the whole process, and an earlier window's languages
  // must not stay. A desktop without a language of its own (the "C" locale) gets the engine's
  // default, American English.
  std::vector<std::string> tags = desktop_language_tags();
  if (tags.empty()) tags.emplace_back("en-US");
  std::vector<const gchar*> list;
  for (const std::string& tag : tags) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

namespace {
// The app's language as its page last said it; the host has one window, so one page says it.
std::optional<Language> app_language;
}  // namespace

CommandHandler language_command() {
  app_language.reset();
  return [](const nlohmann::json& args, const Reply& reply) {
    LanguageArgument language = language_argument(args, commands::kSetLanguage.name);
    if (!language.value) return reply(CommandOutcome::failure(language.error));
    app_language = language.value;
    reply(CommandOutcome::success());
  };
}

// Read each time a text is needed (a dialog, the crash panel): cheap, and never stale.
const HostTexts& host_texts() {
  return app_language ? host_texts_in(*app_language) : host_texts_for(desktop_language_tags());
}

}  // namespace velmora
