#include "process_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>

namespace velmora {
namespace {

struct ProcessEntry {
  pid_t parent = 0;
  std::string name;
};

// The whole of a small /proc file, or nothing. Plain reads, no streams: a process can be reaped
// between the open and the read, and the read then fails (ESRCH); that is an answer, not an error.
std::optional<std::string> read_proc_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[1024];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  if (got < 0) return std::nullopt;
  return text;
}

bool parse_process_stat(std::string_view text, pid_t& parent, std::string& name) {
  // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so it ends at the last ')'.
  const auto open = text.find('('), close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
  std::string rest(text.substr(close + 1));
  const char* cursor = rest.c_str();
  while (*cursor == ' ') ++cursor;
  if (*cursor == '\0' || *cursor == ' ') return false;  // the state, one letter
  ++cursor;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(cursor, &end, 10);
  if (end == cursor || errno != 0 || value < 0 || value > INT_MAX) return false;
  parent = static_cast<pid_t>(value);
  name = std::string(text.substr(open + 1, close - open - 1));
  return true;
}

}  // namespace

std::vector<pid_t> descendants_named(pid_t ancestor, const std::string& name) {
  std::map<pid_t, ProcessEntry> table;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* item = readdir(proc)) {
      char* end = nullptr;
      long pid = std::strtol(item->d_name, &end, 10);
      if (*end != '\0' || pid <= 0 || pid > INT_MAX) continue;
      // One that cannot be read has ended since the listing: it is no one's descendant any more.
      std::optional<std::string> stat = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
      ProcessEntry entry;
      if (stat && parse_process_stat(*stat, entry.parent, entry.name)) table[static_cast<pid_t>(pid)] = entry;
    }
    closedir(proc);
  }
  std::vector<pid_t> found;
  for (const auto& [pid, entry] : table) {
    if (entry.name.rfind(name, 0) != 0) continue;
    for (pid_t up = entry.parent; up > 1; up = table.count(up) ? table[up].parent : 0) {
      if (up == ancestor) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

std::string namespace_of(pid_t pid, const char* kind) {
  char target[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/ns/" + kind;
  ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
  return size > 0 ? std::string(target, static_cast<size_t>(size)) : std::string();
}

}  // namespace velmora
