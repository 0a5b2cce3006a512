// Zeroes the C++ heap blocks a thread frees while it handles something secret.
// The JSON parser grows its buffers (the token being read, the text of each
// string) by allocating a larger block and freeing the old one, so a secret
// in a message passes through blocks the host never sees; wiping them one by
// one is not possible from outside the parser.
#pragma once

namespace velmora {

// While one is alive on a thread, every block that thread frees through
// operator delete is overwritten with zeros first. Scopes may nest.
class WipeOnFree {
 public:
  WipeOnFree();
  ~WipeOnFree();
  WipeOnFree(const WipeOnFree&) = delete;
  WipeOnFree& operator=(const WipeOnFree&) = delete;
};

}  // namespace velmora
