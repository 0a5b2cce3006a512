#include "startup_log.hpp"

#include <cstdio>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora {
namespace {

std::FILE* log_file() {
  static std::FILE* file = [] {
    const char* path = g_getenv("VELMORA_STARTUP_LOG");
    return path != nullptr && *path != '\0' ? std::fopen(path, "ae") : nullptr;
  }();
  return file;
}

long long clock_ns(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void write_mark(long long at_ns, const char* name, const char* detail) {
  std::FILE* file = log_file();
  if (file == nullptr) return;
  std::fprintf(file, "%lld %s%s%s\n", at_ns, name, detail ? " " : "", detail ? detail : "");
  std::fflush(file);
}

// Process start times in /proc count from boot on CLOCK_BOOTTIME: the offset lets the benchmark
// place the engine's processes on the same line as the marks.
__attribute__((constructor)) void mark_main() {
  if (log_file() == nullptr) return;
  const long long monotonic = clock_ns(CLOCK_MONOTONIC);
  write_mark(monotonic, "main", nullptr);
  write_mark(monotonic, "boottime", std::to_string(clock_ns(CLOCK_BOOTTIME) - monotonic).c_str());
}

gboolean on_mapped(GtkWidget* window, GdkEvent*, gpointer) {
  startup_mark("window-mapped");
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_mapped), nullptr);
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer);

// Marks the page sets after its load (the session restored, the first screen drawn) are read once
// more this long after it, and the log then says that they are all in.
constexpr guint kLateMarksDelayMs = 2000;

void read_page_marks(WebKitWebView* view, GAsyncReadyCallback done) {
  static const char kScript[] =
      "JSON.stringify(performance.getEntriesByType('mark').map((m) => [m.name, performance.timeOrigin + m.startTime]))";
  // In a world of its own: nothing of the page's scripts sees it.
  webkit_web_view_evaluate_javascript(view, kScript, -1, "velmora-startup-log", nullptr, nullptr, done, nullptr);
}

// The page's marks are on its own clock (milliseconds from the Unix epoch at timeOrigin). False
// when there are none yet.
bool write_page_marks(GObject* view, GAsyncResult* result) {
  g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value == nullptr || !jsc_value_is_string(value)) return false;
  g_autofree gchar* text = jsc_value_to_string(value);
  const nlohmann::json marks = nlohmann::json::parse(text, nullptr, false);
  if (!marks.is_array() || marks.empty()) return false;
  const long long realtime_minus_monotonic = clock_ns(CLOCK_REALTIME) - clock_ns(CLOCK_MONOTONIC);
  for (const nlohmann::json& mark : marks) {
    if (!mark.is_array() || mark.size() != 2 || !mark[0].is_string() || !mark[1].is_number()) continue;
    const auto at = static_cast<long long>(mark[1].get<double>() * 1e6) - realtime_minus_monotonic;
    write_mark(at, "page", mark[0].get<std::string>().c_str());
  }
  return true;
}

void on_late_page_marks(GObject* view, GAsyncResult* result, gpointer) {
  write_page_marks(view, result);
  startup_mark("page-marks-done");
}

void free_weak_view(gpointer data) {
  auto* weak = static_cast<GWeakRef*>(data);
  g_weak_ref_clear(weak);
  g_free(weak);
}

gboolean read_late_page_marks(gpointer data) {
  g_autoptr(WebKitWebView) view = WEBKIT_WEB_VIEW(g_weak_ref_get(static_cast<GWeakRef*>(data)));
  if (view != nullptr) read_page_marks(view, on_late_page_marks);
  return G_SOURCE_REMOVE;
}

void on_page_marks(GObject* view, GAsyncResult* result, gpointer) {
  // A load cut short by another one (the launcher's route) finishes before the module ran.
  if (!write_page_marks(view, result)) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
  auto* weak = g_new0(GWeakRef, 1);
  g_weak_ref_init(weak, view);
  g_timeout_add_full(G_PRIORITY_DEFAULT, kLateMarksDelayMs, read_late_page_marks, weak, free_weak_view);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) read_page_marks(view, on_page_marks);
}

}  // namespace

void startup_mark(const char* name, const char* detail) {
  if (log_file() == nullptr) return;
  write_mark(clock_ns(CLOCK_MONOTONIC), name, detail);
}

void watch_startup(GtkWindow* window, WebKitWebView* view) {
  if (log_file() == nullptr) return;
  startup_mark("window-created");
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace velmora
