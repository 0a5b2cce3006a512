// Makes a recording script the desktop's default browser inside the test's
// throwaway HOME, so a test can see which links the host handed to the browser.
#pragma once

#include <string>
#include <vector>

namespace velmora::testing {

void install_browser_stub();
std::vector<std::string> urls_opened_in_browser();

}  // namespace velmora::testing
