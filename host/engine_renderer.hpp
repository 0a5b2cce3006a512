// How the engine hands the web process's drawings to the window.
#pragma once

namespace velmora {

// The variable that turns the engine's DMA-BUF renderer off.
inline constexpr const char* kDmabufRendererSwitch = "WEBKIT_DISABLE_DMABUF_RENDERER";

// Chooses the engine's shared-memory path, unless the user's environment already
// says which renderer to use. Must run before the first web context is made.
void choose_engine_renderer();

}  // namespace velmora
