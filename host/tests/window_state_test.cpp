/*
 * Tests that parse_window_state keeps well-formed records, even with extra fields, and raises
 * undersized ones to 960x640. Empty, binary, wrongly typed, fractional, negative, overflowing,
 * incomplete or unterminated text gives the first-run state. A second test checks that
 * format_window_state output parses back unchanged.
 */
#include <gtest/gtest.h>

#include "window_state.hpp"

namespace velmora {
namespace {

TEST(WindowState, ReadsItsOwnRecordAndIgnoresAnythingElse) {
  // The state expected for every rejected text.
  const WindowState first_run{1280, 800, false};
  struct Case {
    const char* text;
    WindowState expected;
  };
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
    // All cases fail on the same line, so the trace names which input failed.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_window_state(c.text), c.expected);
  }
}

TEST(WindowState, WhatItWritesItReadsBack) {
  // Both states are at or above the minimum, so parsing must return them exactly as written.
  for (WindowState state : {WindowState{1280, 800, false}, WindowState{1920, 1080, true}}) {
    EXPECT_EQ(parse_window_state(format_window_state(state)), state);
  }
}

}  // namespace
}  // namespace velmora
