#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "browser_stub.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Before GIO reads the desktop's handlers: outside links go to a recording stub.
  velmora::testing::install_browser_stub();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under scripts/desktop-session.sh\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
