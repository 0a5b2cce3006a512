// The processes the engine starts for this process, read from /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmora {

// Descendants of `ancestor` whose command name begins with `name` (the kernel
// keeps 15 characters of it: "WebKitWebProces").
std::vector<pid_t> descendants_named(pid_t ancestor, const std::string& name);

// The identity of one of a process's namespaces ("mnt", "user", "pid", "net"),
// as the kernel names it, or empty when it cannot be read.
std::string namespace_of(pid_t pid, const char* kind);

}  // namespace velmora
