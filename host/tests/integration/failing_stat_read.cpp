// Preloaded into the executable (LD_PRELOAD): every read of the file named by
// VELMORA_FAILING_STAT fails with ESRCH, as a read of /proc/PID/stat does when
// the process is reaped between the open and the read. Each failure appends a
// line to VELMORA_FAILING_STAT_LOG, so a test can see that the read was made.
// The three variables are taken out of the environment at load, so the
// processes the host starts (the engine's among them) run without the shim.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char failing_path[4096];
char log_path[4096];

void take(const char* name, char* into, std::size_t size) {
  const char* value = std::getenv(name);
  if (value != nullptr) std::snprintf(into, size, "%s", value);
  unsetenv(name);
}

__attribute__((constructor)) void start() {
  take("VELMORA_FAILING_STAT", failing_path, sizeof failing_path);
  take("VELMORA_FAILING_STAT_LOG", log_path, sizeof log_path);
  unsetenv("LD_PRELOAD");
}

bool reads_failing_file(int fd) {
  if (failing_path[0] == '\0' || fd < 0) return false;
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t size = readlink(link, target, sizeof target - 1);
  if (size <= 0) return false;
  target[size] = '\0';
  return std::strcmp(target, failing_path) == 0;
}

ssize_t fail() {
  if (log_path[0] != '\0') {
    const int log = open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log >= 0) {
      static const char kLine[] = "read failed\n";
      [[maybe_unused]] ssize_t written = write(log, kLine, sizeof kLine - 1);
      close(log);
    }
  }
  errno = ESRCH;
  return -1;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  return reads_failing_file(fd) ? fail() : real(fd, buffer, size);
}

// The checked variant that fortified builds call in place of read.
extern "C" ssize_t __read_chk(int fd, void* buffer, size_t size, size_t buffer_size) {
  using ReadChecked = ssize_t (*)(int, void*, size_t, size_t);
  static const auto real = reinterpret_cast<ReadChecked>(dlsym(RTLD_NEXT, "__read_chk"));
  return reads_failing_file(fd) ? fail() : real(fd, buffer, size, buffer_size);
}
