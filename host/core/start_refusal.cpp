#include "start_refusal.hpp"

#include "host_language.hpp"

namespace velmora {
namespace {

std::string sentence(const ObstacleTexts& texts, const std::string& detail) {
  std::string text = texts.reason;
  if (!detail.empty()) text += " (" + detail + ")";
  return text + ".";
}

}  // namespace

std::string refusal_line(const StartRefusal& refusal) {
  const HostTexts& english = host_texts_for({"en"});
  const ObstacleTexts& texts = english.obstacles[static_cast<int>(refusal.obstacle)];
  std::string line = std::string(english.cannot_start) + ": " + sentence(texts, refusal.detail) + " " + texts.advice;
  // One line, whatever the detail held.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

RefusalMessage refusal_message(const StartRefusal& refusal, const HostTexts& language) {
  const ObstacleTexts& texts = language.obstacles[static_cast<int>(refusal.obstacle)];
  std::string text = sentence(texts, refusal.detail);
  // The reason goes on as a sentence of its own; every reason begins with an ASCII letter.
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return {language.cannot_start, text + "\n\n" + texts.advice};
}

}  // namespace velmora
