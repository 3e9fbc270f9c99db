#include "page_transport.h"

#include <malloc.h>

#include "command_contract.h"
#include "json_text.h"
#include "main_loop.h"
#include "scheme_reply.h"

namespace dovrel {
namespace {

// An answer this large is followed by handing freed memory back.
constexpr std::size_t kLargeAnswerBytes = 1 << 20;

// An answer this large reaches the page as a download of its own rather than
// inside the message reply: a reply's text is converted for the script
// engines of both processes and copied between them, where a download carries
// the bytes as they are (a whole journal folder is megabytes, at every start).
constexpr std::size_t kFetchedAnswerBytes = 64 * 1024;

// Where such answers wait, one address each, until the page fetches them once.
constexpr std::string_view kKeptAnswerPrefix = "/.answers/";

// Releases a message reply on the main thread, where WebKit must run it: a
// reply released unanswered answers the page itself. Replies normally end on
// the main thread anyway; one that ends elsewhere is handed over to it.
struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const {
    if (g_main_context_is_owner(g_main_context_default())) {
      webkit_script_message_reply_unref(reply);
      return;
    }
    run_on_main_loop([reply] { webkit_script_message_reply_unref(reply); },
                     G_PRIORITY_DEFAULT_IDLE);
  }
};

}  // namespace

void trim_memory_later() {
  run_on_main_loop([] { malloc_trim(0); }, G_PRIORITY_DEFAULT_IDLE);
}

void PageTransport::attach(WebKitUserContentManager* content) {
  g_signal_connect(content, "script-message-with-reply-received::dovrel",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                     static_cast<PageTransport*>(data)->on_message(value, reply);
                     return TRUE;
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "dovrel",
                                                                         nullptr);
}

bool PageTransport::serve(WebKitURISchemeRequest* request, std::string_view path) {
  if (!path.starts_with(kKeptAnswerPrefix)) return false;
  serve_kept_answer(request, std::string(path));
  return true;
}

Reply PageTransport::page_reply(WebKitScriptMessageReply* reply) {
  auto held = std::shared_ptr<WebKitScriptMessageReply>(webkit_script_message_reply_ref(reply),
                                                        ReplyUnref());
  auto answered = std::make_shared<bool>(false);
  return [this, held, answered](Result<json> result) {
    if (*answered) return;
    *answered = true;
    // The answer goes as its JSON text, which the bridge script parses in the
    // page. A large one is kept for the page to fetch.
    std::string text = json_text(reply_envelope(std::move(result)));
    if (text.size() >= kFetchedAnswerBytes) {
      text = json_text(json{{"ok", true}, {"fetch", keep_answer(std::move(text))}});
    }
    // It travels as the reply's message text, which involves no script
    // value in this process. A value would have to be made in the script
    // context WebKit reads replies with, which it replaces after ten idle
    // seconds, while an answer may come much later (an update check that
    // stalls): a value from the context of the message would then be read
    // through another engine, and the engine of that context torn down from
    // wherever the last reference to it went.
    webkit_script_message_reply_return_error_message(held.get(), text.c_str());
  };
}

std::string PageTransport::keep_answer(std::string text) {
  g_autofree gchar* id = g_uuid_string_random();
  std::string path = std::string(kKeptAnswerPrefix) + id;
  kept_answers_[path] = std::move(text);
  return path;
}

void PageTransport::serve_kept_answer(WebKitURISchemeRequest* request, const std::string& path) {
  const auto kept = kept_answers_.find(path);
  if (kept == kept_answers_.end()) {
    finish_request_with_error(request, declared_shell_failure("no_kept_answer"));
    return;
  }
  // Served once: the text moves into the response, which frees it when sent.
  auto* body = new std::string(std::move(kept->second));
  kept_answers_.erase(kept);
  const std::size_t size = body->size();
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), size, +[](gpointer data) { delete static_cast<std::string*>(data); }, body);
  finish_request(request, bytes, "application/json; charset=utf-8", false);
  if (size >= kLargeAnswerBytes) trim_memory_later();
}

void PageTransport::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  Reply respond = page_reply(reply);
  // The handler is visible to any page the view shows; only our own may use it.
  if (!shows_own_page_()) {
    respond(fail(declared_shell_failure("not_own_page")));
    return;
  }
  g_autofree gchar* text = jsc_value_to_json(value, 0);
  json message = json::parse(text != nullptr ? text : "null", nullptr, false);
  if (message.is_discarded()) {
    respond(fail(declared_shell_failure("unreadable_message")));
    return;
  }
  if (probe_) respond = probe_->timed(message, std::move(respond));
  // Run on the event loop rather than inside WebKit's signal, since a dialog
  // command runs a nested loop until the user answers.
  run_on_main_loop([this, message = std::move(message), respond = std::move(respond)] {
    bridge_.post(message, respond);
  });
}

}  // namespace dovrel
