/*
 * Answers each request on the page scheme from the embedded bundle in memory. The request's path
 * goes through serve_request with the policy. A found file goes back as a 200 response with its
 * content type and, when the file carries one, a Content-Security-Policy header. A path with no
 * file fails the request as not found. register_bundle_scheme keeps only pointers to the bundle
 * and policy, in heap data the context frees.
 */
#include "scheme.hpp"

#include <string>

#include "startup_log.hpp"

namespace velmora {
namespace {

struct SchemeData {
  const EmbeddedBundle* bundle;
  const ContentSecurityPolicy* policy;
};

void answer_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* data = static_cast<const SchemeData*>(user_data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // These marks bracket each request in the startup log and are written only when that log is
  // open.
  startup_mark("asked", path);
  // A request with no path is served as the empty path.
  std::optional<ServedFile> file = serve_request(*data->bundle, path ? path : "", *data->policy);
  if (!file) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "the page bundle is damaged");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  const gsize size = file->body.size();
  // g_bytes_new copies the body, so the stream does not depend on `file` once this function
  // returns.
  g_autoptr(GBytes) bytes = g_bytes_new(file->body.data(), size);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, file->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", file->content_type.c_str());
  if (file->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy", file->content_security_policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  startup_mark("served", path);
}

}  // namespace

void register_bundle_scheme(WebKitWebContext* context, const EmbeddedBundle& bundle,
                            const ContentSecurityPolicy& policy) {
  // The context deletes this data through the destroy callback, while the bundle and policy it
  // points to stay with the caller.
  auto* data = new SchemeData{&bundle, &policy};
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), answer_request, data, [](gpointer p) { delete static_cast<SchemeData*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velmora
