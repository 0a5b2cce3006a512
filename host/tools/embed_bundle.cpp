// Build-time generator: compresses the page's build output and the page scripts
// with brotli, hashes the script module for the content security policy,
// decodes the window icon to RGBA, takes the API origins the page build
// recorded, and writes all of it as one C++ source.
//
//   embed_bundle DIST_DIR SCRIPTS_DIR ICON_PNG OUTPUT_CPP
#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../core/config.hpp"

namespace fs = std::filesystem;
constexpr int kIconSize = 32;

namespace {

struct File {
  std::string key;
  std::vector<unsigned char> bytes;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "embed_bundle: %s\n", message.c_str());
  std::exit(1);
}

std::vector<unsigned char> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& input) {
  size_t size = BrotliEncoderMaxCompressedSize(input.size());
  std::vector<unsigned char> out(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, input.size(), input.data(),
                             &size, out.data())) {
    fail("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string sha256_base64(const std::vector<unsigned char>& bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, bytes.data(), static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest, length);
  std::string result = encoded;
  g_free(encoded);
  return result;
}

// The page build must be exactly a document, one stylesheet and one script module.
std::vector<File> read_page_bundle(const fs::path& dist, std::string& script_key) {
  std::vector<File> files;
  std::string css_key;
  for (auto entry = fs::recursive_directory_iterator(dist); entry != fs::recursive_directory_iterator(); ++entry) {
    // The build's own records (the parsed API origins), not a page file.
    if (entry->is_directory() && entry->path().filename() == ".vite") {
      entry.disable_recursion_pending();
      continue;
    }
    if (!entry->is_regular_file()) continue;
    std::string key = "/" + fs::relative(entry->path(), dist).generic_string();
    if (key != "/index.html") {
      const bool asset = key.starts_with("/assets/") && (key.ends_with(".js") || key.ends_with(".css"));
      std::string& slot = key.ends_with(".js") ? script_key : css_key;
      if (!asset || !slot.empty()) {
        fail("unexpected file in the page build: " + key + " (it must be index.html, one .css and one .js)");
      }
      slot = key;
    }
    files.push_back({key, read_file(entry->path())});
  }
  if (files.size() != 3 || script_key.empty() || css_key.empty()) {
    fail("the page build in " + dist.string() + " must hold index.html, one stylesheet and one script module");
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
  const File& document = *std::find_if(files.begin(), files.end(), [](const File& f) { return f.key == "/index.html"; });
  std::string html(document.bytes.begin(), document.bytes.end());
  if (html.find("\"" + script_key + "\"") == std::string::npos || html.find("\"" + css_key + "\"") == std::string::npos) {
    fail("index.html does not refer to " + script_key + " and " + css_key);
  }
  return files;
}

std::vector<unsigned char> icon_rgba(const fs::path& png) {
  GError* error = nullptr;
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(png.c_str(), &error);
  if (loaded == nullptr) fail("cannot read the window icon " + png.string() + ": " + error->message);
  if (gdk_pixbuf_get_width(loaded) != kIconSize || gdk_pixbuf_get_height(loaded) != kIconSize) {
    fail("the window icon must be 32x32 pixels");
  }
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  std::vector<unsigned char> out;
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  for (int y = 0; y < kIconSize; ++y) {
    out.insert(out.end(), pixels + y * stride, pixels + y * stride + kIconSize * 4);
  }
  g_object_unref(rgba);
  return out;
}

void write_array(std::ostream& out, const std::string& name, const std::vector<unsigned char>& bytes) {
  out << "alignas(16) const std::uint8_t " << name << "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n ";
    out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
  }
  out << "\n};\n";
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void write_entries(std::ostream& out, const std::string& prefix, const std::vector<File>& files) {
  for (size_t i = 0; i < files.size(); ++i) write_array(out, prefix + std::to_string(i), compress(files[i].bytes));
  out << "const BundleEntry " << prefix << "Entries[] = {\n";
  for (size_t i = 0; i < files.size(); ++i) {
    out << "  {" << quoted(files[i].key) << ", " << prefix << i << ", " << files[i].bytes.size() << "},\n";
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) fail("usage: embed_bundle DIST_DIR SCRIPTS_DIR ICON_PNG OUTPUT_CPP");
  const fs::path dist = argv[1], scripts = argv[2], icon = argv[3], output = argv[4];
  // The page build parsed VELMORA_API_ORIGIN and recorded the result; the policy takes exactly that.
  const fs::path origins_file = dist / ".vite" / "api-origin.json";
  if (!fs::exists(origins_file)) fail(origins_file.string() + " is missing: build the page again");
  std::vector<unsigned char> origins_text = read_file(origins_file);
  velmora::BuildOriginsResult origin =
      velmora::read_build_origins(std::string_view(reinterpret_cast<const char*>(origins_text.data()), origins_text.size()));
  if (!origin.origin) fail(origin.error);

  std::string script_key;
  std::vector<File> page = read_page_bundle(dist, script_key);
  const File& script = *std::find_if(page.begin(), page.end(), [&](const File& f) { return f.key == script_key; });
  const std::string script_hash = "'sha256-" + sha256_base64(script.bytes) + "'";

  std::vector<File> page_scripts;
  for (const char* name : {"bridge.js", "notification.js", "dialog.js"}) {
    page_scripts.push_back({std::string("/") + name, read_file(scripts / name)});
  }

  std::ostringstream out;
  out << "// Generated by embed_bundle from the page build; do not edit.\n"
         "#include \"core/embedded.hpp\"\n\nnamespace velmora {\nnamespace {\n\n";
  write_entries(out, "kPage", page);
  write_entries(out, "kScript", page_scripts);
  out << "const HashSource kHashSources[] = {{\"/index.html\", HashSourceKind::Script, " << quoted(script_hash)
      << "}};\n";
  write_array(out, "kIcon", icon_rgba(icon));
  out << "\n}  // namespace\n\n"
         "const EmbeddedBundle& embedded_bundle() {\n"
         "  static const EmbeddedBundle bundle{kPageEntries, kHashSources};\n  return bundle;\n}\n\n"
         "const EmbeddedBundle& embedded_page_scripts() {\n"
         "  static const EmbeddedBundle bundle{kScriptEntries, {}};\n  return bundle;\n}\n\n"
         "std::span<const std::uint8_t> window_icon_rgba() { return kIcon; }\n\n"
         "const ApiOrigin& build_api_origin() {\n  static const ApiOrigin origin{"
      << quoted(origin.origin->http_source) << ", " << quoted(origin.origin->live_source)
      << "};\n  return origin;\n}\n\n}  // namespace velmora\n";

  // Rewrite only when the content changed, so an unchanged page does not relink the host.
  const std::string text = out.str();
  if (fs::exists(output)) {
    std::vector<unsigned char> current = read_file(output);
    if (std::string(current.begin(), current.end()) == text) return 0;
  }
  std::ofstream file(output, std::ios::binary);
  file << text;
  if (!file) fail("cannot write " + output.string());
  return 0;
}
