/*
 * Ends one WebKit scheme request, either with a body of bytes or with an error text. The two
 * functions keep no state; a caller picks one of them for a request and has nothing more to send
 * after it.
 */
#include "scheme_reply.h"

#include <libsoup/soup.h>

#include "assets.h"

namespace dovrel {

void finish_request(WebKitURISchemeRequest* request, GBytes* body, const std::string& content_type,
                    bool with_security_policy) {
  // The stream takes its own reference to the bytes, so the caller may release its own once this
  // returns, even when WebKit reads the body later.
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(body);
  g_autoptr(WebKitURISchemeResponse) reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(reply, 200, nullptr);
  // With headers set, WebKit reads the content type from them only.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (with_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                std::string(kContentSecurityPolicy).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply);
}

void finish_request_with_error(WebKitURISchemeRequest* request, const std::string& message) {
  g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
}

}  // namespace dovrel
