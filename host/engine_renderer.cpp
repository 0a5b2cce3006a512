#include "engine_renderer.hpp"

#include <glib.h>

namespace velmora {

// The page is drawn in software (hardware acceleration is off in the view's settings), so the
// DMA-BUF renderer only adds its set-up: EGL and Mesa initialised in the window's process and in
// the web process before the web process is spawned and before it asks for the document. On the
// benchmark's "Report an emergency" path that set-up was about 90 ms of a cold start.
void choose_engine_renderer() { g_setenv(kDmabufRendererSwitch, "1", FALSE); }

}  // namespace velmora
