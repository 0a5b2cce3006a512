// The page's side of the bridge names its commands as text: every name the page scripts and the
// page's own sources pass to invoke must be the command table's, and every entry must be called.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/command_table.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The first argument of every invoke call written as a literal: invoke('name', invoke<T>("name".
std::set<std::string> invoked_names(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  static const std::regex call(R"(invoke\s*(?:<[^>]*>)?\(\s*['"]([^'"]+)['"])");
  std::set<std::string> names;
  for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

bool is_page_source(const fs::path& path) {
  const std::string name = path.filename().string();
  const bool source = path.extension() == ".ts" || path.extension() == ".tsx" || path.extension() == ".js";
  return source && name.find(".test.") == std::string::npos;
}

TEST(CommandNames, ThePageCallsExactlyTheCommandTable) {
  const fs::path root = VELMORA_SOURCE_DIR;
  std::set<std::string> called;
  std::size_t files = 0;
  for (const fs::path& folder : {root / "host/page-scripts", root / "web"}) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      // The test helpers' fakes name commands of their own.
      if (!entry.is_regular_file() || !is_page_source(entry.path()) || entry.path().string().find("/web/test/") != std::string::npos) continue;
      ++files;
      for (const std::string& name : invoked_names(entry.path())) called.insert(name);
    }
  }
  ASSERT_GT(files, 10u) << "no page sources under " << root;
  std::set<std::string> table;
  for (const CommandTableEntry& entry : kCommandTable) table.insert(std::string(entry.command.name));
  for (const std::string& name : called) EXPECT_TRUE(table.contains(name)) << name << " is not in the command table";
  for (const std::string& name : table) EXPECT_TRUE(called.contains(name)) << name << " is never called by the page";
}

}  // namespace
}  // namespace velmora
