/*
 * Runs blocking libcurl transfers, one easy handle per call, either gathering a small text in
 * memory or streaming a download into the caller's open FILE. Both paths check the URL, configure
 * a handle through open_handle, attach a sink as the write callback's user data and let
 * curl_easy_perform drive the callbacks on the calling thread. A write callback refuses data by
 * returning 0 and leaves the reason in its sink. The sink's flags are therefore read before the
 * CURLcode, which would report just a write error.
 */
#include "https_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace dovrel::update {
namespace {

constexpr std::uint64_t kProgressStretch = 64 * 1024;

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// call_once makes simultaneous first fetches wait until the global setup has finished, and later
// calls pass straight through.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK. libcurl also
// calls this while no data moves, so a cancel gets through during a stall. A null flag means the
// transfer cannot be cancelled.
int on_transfer_info(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* cancel = static_cast<const std::atomic<bool>*>(data);
  return cancel != nullptr && cancel->load() ? 1 : 0;
}

// Makes a handle with every safety setting the update service relies on.
CurlHandle open_handle(const std::string& url, const HttpsOptions& options, char* error_buffer) {
  init_curl_once();
  CurlHandle handle(curl_easy_init());
  if (!handle) return handle;
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // VERIFYPEER checks the certificate's chain and the value 2 here checks that it names the
  // requested host. Without this one, a valid certificate for another site would pass.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_bundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_bundle.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, options.total_timeout_seconds);
  // With the default options there is no total limit, so this pair is what ends a stalled
  // transfer: under 1 byte a second for 30 seconds.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.low_speed_bytes_per_second);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.stall_seconds);
  // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Dovrel-updater");
  // libcurl calls the progress function only when NOPROGRESS is 0; without this line the cancel
  // flag would go unread during a transfer.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_transfer_info);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, options.cancel);
  return handle;
}

Failure transfer_failure(CURLcode code, const char* error_buffer, const HttpsOptions& options) {
  if (code == CURLE_ABORTED_BY_CALLBACK && options.cancel != nullptr && options.cancel->load()) {
    return fail("The update transfer was cancelled.");
  }
  // libcurl does not fill the buffer for every error, so an empty one falls back to the general
  // text for the code.
  std::string detail = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
  return fail("Could not reach the update server: " + detail);
}

Status check_answer(CURL* handle) {
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200)
    return fail("The update server answered with status " + std::to_string(status) + ".");
  return Done{};
}

struct TextSink {
  std::string text;
  std::size_t max_bytes;
  bool too_large = false;
};

std::size_t on_text(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<TextSink*>(user);
  std::size_t length = size * count;
  // A piece that would pass the limit is refused whole: with max_bytes 10 and 8 bytes held, a
  // piece of 4 is dropped, while a piece of 2 still fits.
  if (sink->text.size() + length > sink->max_bytes) {
    sink->too_large = true;
    return 0;
  }
  sink->text.append(data, length);
  return length;
}

// The pointers are borrowed and must stay valid until the transfer ends. received counts towards
// max_bytes over the whole body, while pending holds just the bytes not yet reported and returns
// to 0 at each flush.
struct FileSink {
  CURL* handle;
  std::FILE* file;
  const DownloadListener* listener;
  std::uint64_t max_bytes;
  bool started = false;
  std::uint64_t received = 0;
  std::uint64_t pending = 0;
  bool write_failed = false;
  bool too_large = false;

  void start() {
    if (started) return;
    started = true;
    // libcurl reports -1 for an unknown length, in which case the event goes out without a
    // content_length.
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    DownloadEvent event{DownloadEvent::Kind::started, std::nullopt, 0};
    if (length >= 0) event.content_length = static_cast<std::uint64_t>(length);
    (*listener)(event);
  }

  void flush() {
    if (pending == 0) return;
    (*listener)(DownloadEvent{DownloadEvent::Kind::progress, std::nullopt, pending});
    pending = 0;
  }
};

std::size_t on_file_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  std::size_t length = size * count;
  // The announced length is checked by libcurl; this stops a body without
  // one, or one that runs past it.
  if (sink->max_bytes != 0 && sink->received + length > sink->max_bytes) {
    sink->too_large = true;
    return 0;
  }
  sink->received += length;
  // By the first piece of body the headers have been read, so the length can be asked for, and the
  // started event precedes any progress.
  sink->start();
  if (std::fwrite(data, 1, length, sink->file) != length) {
    sink->write_failed = true;
    return 0;
  }
  sink->pending += length;
  if (sink->pending >= kProgressStretch) sink->flush();
  return length;
}

}  // namespace

Result<std::string> fetch_https_text(const std::string& url, const HttpsOptions& options,
                                     std::size_t max_bytes) {
  if (!is_https_url(url)) return fail("The update address must use HTTPS: " + url);
  // Declared before the handle so that it is destroyed after it, since libcurl keeps the pointer.
  // The zero fill lets transfer_failure recognise an unused buffer.
  char error_buffer[CURL_ERROR_SIZE] = {};
  CurlHandle handle = open_handle(url, options, error_buffer);
  if (!handle) return fail("Could not start an update transfer.");
  TextSink sink{{}, max_bytes};
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, on_text);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
  CURLcode code = curl_easy_perform(handle.get());
  if (sink.too_large) return fail("The update server's answer is too large.");
  if (code != CURLE_OK) return transfer_failure(code, error_buffer, options);
  // FAILONERROR is not set here, so an error page is gathered like any other text and dropped at
  // this check.
  if (Status answer = check_answer(handle.get()); !answer) return fail(answer.error());
  // A member is not moved implicitly on return, so std::move avoids copying the text.
  return std::move(sink.text);
}

Status download_https_file(const std::string& url, const HttpsOptions& options, std::FILE* file,
                           const DownloadListener& listener) {
  if (!is_https_url(url)) return fail("The update address must use HTTPS: " + url);
  char error_buffer[CURL_ERROR_SIZE] = {};
  CurlHandle handle = open_handle(url, options, error_buffer);
  if (!handle) return fail("Could not start an update transfer.");
  FileSink sink{handle.get(), file, &listener, options.max_bytes};
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, on_file_data);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
  // Only a 200 answer is written to the file; error pages are not data.
  curl_easy_setopt(handle.get(), CURLOPT_FAILONERROR, 1L);
  if (options.max_bytes != 0) {
    curl_easy_setopt(handle.get(), CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(options.max_bytes));
  }
  CURLcode code = curl_easy_perform(handle.get());
  // The limit can be hit in two ways: libcurl turns down an announced length, or on_file_data
  // stops the body as it grows.
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED)
    return fail(too_large_text(options.max_bytes));
  if (sink.write_failed) return fail("Could not write the downloaded update to disk.");
  // FAILONERROR reports statuses of 400 and above through this code; check_answer turns it into a
  // message with the number.
  if (code == CURLE_HTTP_RETURNED_ERROR) return check_answer(handle.get());
  if (code != CURLE_OK) return transfer_failure(code, error_buffer, options);
  if (Status answer = check_answer(handle.get()); !answer) return answer;
  // fwrite may leave bytes in the stdio buffer, so a full disk can first show here. The finished
  // event has to wait for this.
  if (std::fflush(file) != 0) return fail("Could not write the downloaded update to disk.");
  // Does something only for an empty body, which never reached on_file_data. The flush then
  // reports the tail: 100 KiB arriving in 16 KiB pieces gives one event of 64 KiB and a last one
  // of 36 KiB.
  sink.start();
  sink.flush();
  listener(DownloadEvent{DownloadEvent::Kind::finished, std::nullopt, 0});
  return Done{};
}

}  // namespace dovrel::update
