/*
 * Checks that parse_background_settings accepts only a well-formed JSON object carrying both
 * boolean fields and returns the default settings for anything else. It also checks that
 * formatting and then parsing gives back the same settings. Finally it checks that the autostart
 * entry starts the given executable with --background, quoted and escaped where its path needs it.
 */
#include <gtest/gtest.h>

#include "core/background_settings.hpp"

namespace velmora {
namespace {

TEST(BackgroundSettings, ReadsItsOwnRecordSettledAndIgnoresAnythingElse) {
  // The default-constructed settings are what every refused text must parse to. The third case
  // shows that a record whose startAtLogin is true still reads as off when keepReceivingAlerts is
  // false.
  const BackgroundSettings off{};
  struct Case {
    const char* text;
    BackgroundSettings expected;
  };
  const Case cases[] = {
      {R"({"keepReceivingAlerts":true,"startAtLogin":true})", {true, true}},
      {R"({"keepReceivingAlerts":true,"startAtLogin":false,"other":1})", {true, false}},
      // Starting at login only while alerts are kept.
      {R"({"keepReceivingAlerts":false,"startAtLogin":true})", off},
      {"", off},
      {"[true, true]", off},
      {R"({"keepReceivingAlerts":true})", off},
      {R"({"keepReceivingAlerts":"yes","startAtLogin":false})", off},
      {R"({"keepReceivingAlerts":1,"startAtLogin":0})", off},
      {R"({"keepReceivingAlerts":true,"startAtLogin":true)", off},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_background_settings(c.text), c.expected) << c.text;
  }
}

TEST(BackgroundSettings, WhatIsWrittenReadsBack) {
  // Only the three combinations the parser can accept are round-tripped. {false, true} would parse
  // back as off, per the third case above.
  for (BackgroundSettings settings : {BackgroundSettings{}, BackgroundSettings{true, false}, BackgroundSettings{true, true}}) {
    EXPECT_EQ(parse_background_settings(format_background_settings(settings)), settings);
  }
}

TEST(AutostartEntry, StartsTheExecutableInTheBackgroundQuotedWhereItMustBe) {
  struct Case {
    const char* executable;
    const char* exec_line;
  };
  const Case cases[] = {
      {"/usr/bin/velmora-desktop", "Exec=/usr/bin/velmora-desktop --background\n"},
      {"/home/a b/velmora-desktop", "Exec=\"/home/a b/velmora-desktop\" --background\n"},
      {"/opt/100%/$x\"y", "Exec=\"/opt/100%%/\\\\$x\\\\\"y\" --background\n"},
  };
  for (const Case& c : cases) {
    const std::string entry = autostart_entry(c.executable);
    EXPECT_NE(entry.find(c.exec_line), std::string::npos) << entry;
    // rfind from position 0 checks that the entry begins with the header and type lines, not
    // merely that it contains them.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u) << entry;
  }
  EXPECT_EQ(autostart_file_name(), "com.velmora.desktop.desktop");
}

}  // namespace
}  // namespace velmora
