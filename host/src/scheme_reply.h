// Answers to requests for addresses of the page's own scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace dovrel {

// Finishes request with a 200 answer carrying body as content_type; the page
// itself also carries the content security policy.
void finish_request(WebKitURISchemeRequest* request, GBytes* body, const std::string& content_type,
                    bool with_security_policy);

// Finishes request as not found, with message as the reason.
void finish_request_with_error(WebKitURISchemeRequest* request, const std::string& message);

}  // namespace dovrel
