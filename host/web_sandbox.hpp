// The engine's sandbox for the web process (bubblewrap, with xdg-dbus-proxy for
// the buses it may reach). The process that parses server text, evidence images
// and map tiles must not run with the user's files and session bus.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "core/start_refusal.hpp"

namespace velmora {

// Whether this build runs the web process sandboxed (build setting VELMORA_WEB_SANDBOX).
bool web_sandbox_wanted();

// Readies the process for the sandbox before any thread starts: drops the
// engine's variables that would run it unsandboxed without a word, and runs the
// bubblewrap probe the engine itself runs. Returns why the sandbox cannot be
// created here (the reason the host finds, for advice that can help), or
// nothing when it can (or when this build does not want it).
std::optional<StartRefusal> prepare_web_sandbox();

// Turns the sandbox on for `context` when this build wants it. Must come before
// the context starts its first web process.
void apply_web_sandbox(WebKitWebContext* context);

// Checks the result rather than trusting the request: the engine still runs the
// web process unsandboxed on its own in some places (a Flatpak, a container where
// its probe fails). Returns the refusal, naming the Flatpak marker when there
// is one, when a web process of this process shares its mount or network
// namespace (or, when not root, its user namespace), or when none can be
// found; nothing when all are confined.
std::optional<StartRefusal> confirm_web_process_sandboxed();

// Calls `refused` with that refusal whenever `view` starts a load in a web process
// that is not confined (the check runs once the process exists, before the
// document is parsed). Nothing when this build does not want the sandbox.
void watch_web_sandbox(WebKitWebView* view, std::function<void(const StartRefusal&)> refused);

}  // namespace velmora
