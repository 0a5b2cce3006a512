// Why the host will not start, as one line for standard error (English, for
// whoever supports the machine) and as the message shown on the desktop (in
// the desktop's language). Pure logic.
#pragma once

#include <string>

namespace velmora {

struct HostTexts;

// What keeps the host from starting. Each names what the host found, so that
// its advice can help: a marker that turns the engine's sandbox off asks for
// another remedy than a kernel without user namespaces.
enum class StartObstacle {
  kBubblewrapMissing,  // bubblewrap or xdg-dbus-proxy is not installed
  kNoUserNamespaces,   // the kernel refuses this user a user namespace
  kFlatpakMarker,      // /.flatpak-info: the engine leaves its sandbox to Flatpak
  kContainerMarker,    // a container's marker, where the engine's own probe fails
  kBubblewrapFails,    // bubblewrap fails for another reason
  kWebProcessOutside,  // the engine ran its web process unconfined, no marker says why
  kDataFolder,         // the folder of the app's web data cannot be used
  kCacheFolder,        // the folder of the app's web cache cannot be used
};
inline constexpr int kStartObstacles = 8;

struct StartRefusal {
  StartObstacle obstacle;
  std::string detail;  // what was found (a path, bubblewrap's own message), shown as it is
};

// "VELMORA cannot start: <reason> (<detail>). <advice>", on one line.
std::string refusal_line(const StartRefusal& refusal);

struct RefusalMessage {
  std::string title;  // "VELMORA cannot start"
  std::string text;   // the reason with the detail, then the advice
};

// The message in the language of `texts`.
RefusalMessage refusal_message(const StartRefusal& refusal, const HostTexts& texts);

}  // namespace velmora
