#include "process_tree.hpp"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace velmora {
namespace {

struct ProcessEntry {
  pid_t parent = 0;
  std::string name;
};

// /proc/PID/stat: "pid (comm) state ppid ..."; comm may hold spaces and parentheses.
bool read_stat(pid_t pid, ProcessEntry& entry) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  entry.name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  char state = 0;
  rest >> state >> entry.parent;
  return static_cast<bool>(rest);
}

}  // namespace

std::vector<pid_t> descendants_named(pid_t ancestor, const std::string& name) {
  std::map<pid_t, ProcessEntry> table;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* item = readdir(proc)) {
      char* end = nullptr;
      long pid = std::strtol(item->d_name, &end, 10);
      ProcessEntry entry;
      if (*end == '\0' && pid > 0 && read_stat(static_cast<pid_t>(pid), entry)) table[static_cast<pid_t>(pid)] = entry;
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
