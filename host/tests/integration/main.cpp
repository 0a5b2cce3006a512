#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "browser_stub.hpp"
#include "engine_renderer.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Before GIO reads the desktop's handlers: outside links go to a recording stub.
  velmora::testing::install_browser_stub();
  // The window's tests draw through the renderer the program uses.
  velmora::choose_engine_renderer();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under scripts/desktop-session.sh\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
