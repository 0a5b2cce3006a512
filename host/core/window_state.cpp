/*
 * Parses and writes the window's saved size and maximised flag as JSON, and reads the file holding
 * them. Parsing runs without exceptions and returns the first run's state on any doubt. Reading
 * opens with flags that never follow links or wait, reads only a regular file within the size
 * bound, and closes the file on every path.
 */
#include "window_state.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <nlohmann/json.hpp>

namespace velmora {
namespace {

// Larger than any screen: a bigger value is not one this program wrote.
constexpr int kLargestSide = 32767;

// Checked as long long before any get<int>, so 99999999999 is refused instead of overflowing int.
// A fraction such as 1400.5 is not an integer.
bool plausible_side(const nlohmann::json& value) {
  return value.is_number_integer() && value.get<long long>() > 0 && value.get<long long>() <= kLargestSide;
}

}  // namespace

WindowState parse_window_state(std::string_view text) {
  const WindowState first_run;
  // With exceptions off, bad text yields a discarded value instead of throwing.
  nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  if (record.is_discarded() || !record.is_object()) return first_run;
  auto width = record.find("width"), height = record.find("height"), maximized = record.find("maximized");
  if (width == record.end() || height == record.end() || maximized == record.end()) return first_run;
  if (!plausible_side(*width) || !plausible_side(*height) || !maximized->is_boolean()) return first_run;
  const WindowConfig& window = kHostConfig.window;
  // Each side is raised to the minimum on its own: in the tests, 400 by 300 becomes 960 by 640.
  return {std::max(width->get<int>(), window.min_width), std::max(height->get<int>(), window.min_height),
          maximized->get<bool>()};
}

std::optional<std::string> read_window_state_file(const std::string& path) {
  // O_NOFOLLOW makes a link fail to open. O_NONBLOCK keeps a FIFO from holding the open.
  const int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat status {};
  if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::size_t>(status.st_size) <= kMaxWindowStateBytes) {
    // One byte more than allowed, to notice a file that grew since fstat.
    std::string read_so_far(kMaxWindowStateBytes + 1, '\0');
    std::size_t length = 0;
    ssize_t got = 0;
    // Retries after EINTR and ends at end of file, on an error or when the buffer is full.
    do {
      got = read(file, read_so_far.data() + length, read_so_far.size() - length);
      if (got > 0) length += static_cast<std::size_t>(got);
    } while ((got > 0 && length < read_so_far.size()) || (got < 0 && errno == EINTR));
    // An error gives nothing. A length past the bound means the file grew since fstat and filled
    // the extra byte.
    if (got >= 0 && length <= kMaxWindowStateBytes) {
      read_so_far.resize(length);
      text = std::move(read_so_far);
    }
  }
  close(file);
  return text;
}

std::string format_window_state(const WindowState& state) {
  // Ends with a newline, which parse_window_state accepts.
  return nlohmann::json{{"width", state.width}, {"height", state.height}, {"maximized", state.maximized}}.dump() + "\n";
}

}  // namespace velmora
