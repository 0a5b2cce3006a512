/*
 * Checks the window state's text form and file reading. parse_window_state must take only its own
 * record, with both sides raised to the minimum, and give the first run's state for anything else.
 * Text written by format_window_state must parse back unchanged. read_window_state_file is run
 * against special files on another thread with a five-second limit, so a read that blocks fails
 * the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "core/window_state.hpp"

namespace velmora {
namespace {

TEST(WindowState, ReadsItsOwnRecordAndIgnoresAnythingElse) {
  const WindowState first_run{1280, 800, false};
  struct Case {
    const char* text;
    WindowState expected;
  };
  // Refused rows include a string or fractional width, a negative width, one too large for any
  // screen, a string for maximized, a missing key and unclosed JSON. Each gives first_run.
  const Case cases[] = {
      {R"({"width":1400,"height":900,"maximized":true})", {1400, 900, true}},
      {R"({"width":1000,"height":700,"maximized":false,"other":1})", {1000, 700, false}},
      // Below the minimum: the minimum.
      {R"({"width":400,"height":300,"maximized":false})", {960, 640, false}},
      // Unreadable or foreign.
      {"", first_run},
      {"\x89PNG\r\n\x1a\n", first_run},
      {"[1400, 900]", first_run},
      {R"({"width":1400,"height":900})", first_run},
      {R"({"width":"1400","height":900,"maximized":false})", first_run},
      {R"({"width":1400.5,"height":900,"maximized":false})", first_run},
      {R"({"width":-5,"height":900,"maximized":false})", first_run},
      {R"({"width":99999999999,"height":900,"maximized":false})", first_run},
      {R"({"width":1400,"height":900,"maximized":"yes"})", first_run},
      {R"({"width":1400,"height":900,"maximized":true)", first_run},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_window_state(c.text), c.expected);
  }
}

TEST(WindowState, WhatItWritesItReadsBack) {
  for (WindowState state : {WindowState{1280, 800, false}, WindowState{1920, 1080, true}}) {
    // Both states are at or above the minimum, so no side is raised and the round trip is exact.
    EXPECT_EQ(parse_window_state(format_window_state(state)), state);
  }
}

TEST(WindowState, ReadsOnlyASmallRegularFileAndNeverWaits) {
  char folder_template[] = "/tmp/velmora-window-state.XXXXXX";
  // mkdtemp replaces the Xs in place, so the array afterwards names the new folder.
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const std::filesystem::path folder = folder_template;
  const std::string record = R"({"width":1400,"height":900,"maximized":true})";
  auto write = [](const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; };
  // The target of the link case below.
  write(folder / "record", record);
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    std::optional<std::string> expected;
  };
  // A file of exactly kMaxWindowStateBytes is read and one byte more is refused. A link is refused
  // even when its target is a good record, because links are not followed.
  const Case cases[] = {
      {"a regular file", [&](const auto& path) { write(path, record); }, record},
      {"an empty file", [&](const auto& path) { write(path, ""); }, ""},
      {"a file of the largest size", [&](const auto& path) { write(path, std::string(kMaxWindowStateBytes, ' ')); },
       std::string(kMaxWindowStateBytes, ' ')},
      {"a larger file", [&](const auto& path) { write(path, std::string(kMaxWindowStateBytes + 1, ' ')); },
       std::nullopt},
      {"nothing", [](const auto&) {}, std::nullopt},
      {"a FIFO", [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, std::nullopt},
      {"a link to /dev/zero", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
       std::nullopt},
      {"a link to a good record", [&](const auto& path) { std::filesystem::create_symlink(folder / "record", path); },
       std::nullopt},
      {"a folder", [](const auto& path) { std::filesystem::create_directory(path); }, std::nullopt},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh name for each case, so no case finds an earlier one's file.
    const std::filesystem::path path = folder / ("state-" + std::to_string(n++));
    c.make(path);
    // The read runs on its own thread so a blocked open or read shows up as a timeout.
    auto reading = std::async(std::launch::async, [&] { return read_window_state_file(path); });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the read waited";
      // A writer lets a reader blocked on a FIFO go, so the test can end.
      close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    // get() waits for the thread. A read stuck on the FIFO has been let go by the writer opened
    // above.
    EXPECT_EQ(reading.get(), c.expected);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velmora
