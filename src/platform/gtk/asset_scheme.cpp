/*
 * Answers the web view's requests on the page scheme from the embedded page files. Each request
 * path is looked up among page_assets, decompressed and served from memory with the type from
 * mime_type_of and an open CORS header. A missing file or a failed decompression finishes the
 * request with a not-found error. register_page_scheme installs the handler on a context and marks
 * the scheme secure, CORS-enabled and local.
 */
#include "platform/gtk/asset_scheme.h"

#include <string>

#include "platform/gtk/embedded_file.h"

namespace tavelmoor::gtk {

namespace {

// Every failure is reported as G_IO_ERROR_NOT_FOUND, with the message as its text.
void fail_request(WebKitURISchemeRequest* request, const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";

    const EmbeddedFile* file = find_embedded(page_assets(), path);
    if (file == nullptr) {
        fail_request(request, "not found: " + path);
        return;
    }
    auto bytes = decompress(*file);
    if (!bytes) {
        fail_request(request, bytes.error());
        return;
    }
    // The bytes move to the heap and are freed by GBytes's free function when its last reference
    // goes, so the stream can read them after this function returns.
    auto* held = new std::string(std::move(*bytes));
    GBytes* body = g_bytes_new_with_free_func(held->data(), held->size(),
                                              [](gpointer p) { delete static_cast<std::string*>(p); }, held);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    // mime_type_of gives a view; the std::string copy supplies the null-terminated text c_str
    // needs.
    webkit_uri_scheme_response_set_content_type(response, std::string(mime_type_of(path)).c_str());
    // The page loads its script and style sheet with crossorigin, which
    // needs the header even from its own origin.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Only this function's own references are released here.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context) {
    // page_scheme is a string_view, so the C calls get a null-terminated copy.
    const std::string scheme(page_scheme);
    // No user data and no destroy notify: serve_page_file needs no state.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_page_file, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
}

}  // namespace tavelmoor::gtk
