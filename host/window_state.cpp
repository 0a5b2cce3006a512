/*
 * Converts the saved window-state text to a WindowState and back: parsing keeps only a JSON object
 * with integer sides in 1..32767 and a boolean maximized, raising each side to the configured
 * minimum.
 */
#include "window_state.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace velmora {
namespace {

// Larger than any screen: a bigger value is not one this program wrote.
constexpr int kLargestSide = 32767;

bool plausible_side(const nlohmann::json& value) {
  // Checking the range as long long first means the later get<int> never gets a value outside int.
  return value.is_number_integer() && value.get<long long>() > 0 && value.get<long long>() <= kLargestSide;
}

}  // namespace

WindowState parse_window_state(std::string_view text) {
  const WindowState first_run;
  // Exceptions off: malformed text gives a discarded value instead of throwing.
  nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  if (record.is_discarded() || !record.is_object()) return first_run;
  auto width = record.find("width"), height = record.find("height"), maximized = record.find("maximized");
  if (width == record.end() || height == record.end() || maximized == record.end()) return first_run;
  if (!plausible_side(*width) || !plausible_side(*height) || !maximized->is_boolean()) return first_run;
  const WindowConfig& window = kHostConfig.window;
  return {std::max(width->get<int>(), window.min_width), std::max(height->get<int>(), window.min_height),
          maximized->get<bool>()};
}

std::string format_window_state(const WindowState& state) {
  // Writes the three keys as one JSON line, which parse_window_state reads back.
  return nlohmann::json{{"width", state.width}, {"height", state.height}, {"maximized", state.maximized}}.dump() + "\n";
}

}  // namespace velmora
