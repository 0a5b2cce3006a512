// The engine's sandbox for the web process (bubblewrap, with xdg-dbus-proxy for
// the buses it may reach). The process that parses server text, evidence images
// and map tiles must not run with the user's files and session bus.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace velmora {

// Whether this build runs the web process sandboxed (build setting VELMORA_WEB_SANDBOX).
bool web_sandbox_wanted();

// Readies the process for the sandbox before any thread starts: drops the
// engine's variable that would silently run it unsandboxed, and runs bubblewrap
// once with the namespaces the engine asks for. Returns why the sandbox cannot
// be created here, as one line for standard error, or nothing when it can (or
// when this build does not want it).
std::optional<std::string> prepare_web_sandbox();

// Turns the sandbox on for `context` when this build wants it. Must come before
// the context starts its first web process.
void apply_web_sandbox(WebKitWebContext* context);

}  // namespace velmora
