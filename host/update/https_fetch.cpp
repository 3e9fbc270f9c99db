#include "https_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace dovrel::update {
namespace {

constexpr std::uint64_t kProgressStretch = 64 * 1024;

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int onTransferInfo(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* cancel = static_cast<const std::atomic<bool>*>(data);
  return cancel != nullptr && cancel->load() ? 1 : 0;
}

// Makes a handle with every safety setting the update service relies on.
CurlHandle openHandle(const std::string& url, const HttpsOptions& options, char* errorBuffer) {
  initCurlOnce();
  CurlHandle handle(curl_easy_init());
  if (!handle) return handle;
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caBundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.caBundle.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, options.totalTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Dovrel-updater");
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, options.cancel);
  return handle;
}

Failure transferFailure(CURLcode code, const char* errorBuffer, const HttpsOptions& options) {
  if (code == CURLE_ABORTED_BY_CALLBACK && options.cancel != nullptr && options.cancel->load()) {
    return fail("The update transfer was cancelled.");
  }
  std::string detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
  return fail("Could not reach the update server: " + detail);
}

Status checkAnswer(CURL* handle) {
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) return fail("The update server answered with status " + std::to_string(status) + ".");
  return Done{};
}

struct TextSink {
  std::string text;
  std::size_t maxBytes;
  bool tooLarge = false;
};

std::size_t onText(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<TextSink*>(user);
  std::size_t length = size * count;
  if (sink->text.size() + length > sink->maxBytes) {
    sink->tooLarge = true;
    return 0;
  }
  sink->text.append(data, length);
  return length;
}

struct FileSink {
  CURL* handle;
  std::FILE* file;
  const DownloadListener* listener;
  bool started = false;
  std::uint64_t pending = 0;
  bool writeFailed = false;

  void start() {
    if (started) return;
    started = true;
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    DownloadEvent event{DownloadEvent::Kind::Started, std::nullopt, 0};
    if (length >= 0) event.contentLength = static_cast<std::uint64_t>(length);
    (*listener)(event);
  }

  void flush() {
    if (pending == 0) return;
    (*listener)(DownloadEvent{DownloadEvent::Kind::Progress, std::nullopt, pending});
    pending = 0;
  }
};

std::size_t onFileData(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  std::size_t length = size * count;
  sink->start();
  if (std::fwrite(data, 1, length, sink->file) != length) {
    sink->writeFailed = true;
    return 0;
  }
  sink->pending += length;
  if (sink->pending >= kProgressStretch) sink->flush();
  return length;
}

}  // namespace

bool isHttpsUrl(const std::string& url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  return std::equal(scheme.begin(), scheme.end(), url.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

Result<std::string> fetchHttpsText(const std::string& url, const HttpsOptions& options,
                                    std::size_t maxBytes) {
  if (!isHttpsUrl(url)) return fail("The update address must use HTTPS: " + url);
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CurlHandle handle = openHandle(url, options, errorBuffer);
  if (!handle) return fail("Could not start an update transfer.");
  TextSink sink{{}, maxBytes};
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, onText);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
  CURLcode code = curl_easy_perform(handle.get());
  if (sink.tooLarge) return fail("The update server's answer is too large.");
  if (code != CURLE_OK) return transferFailure(code, errorBuffer, options);
  if (Status answer = checkAnswer(handle.get()); !answer) return fail(answer.error());
  return std::move(sink.text);
}

Status downloadHttpsFile(const std::string& url, const HttpsOptions& options, std::FILE* file,
                         const DownloadListener& listener) {
  if (!isHttpsUrl(url)) return fail("The update address must use HTTPS: " + url);
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CurlHandle handle = openHandle(url, options, errorBuffer);
  if (!handle) return fail("Could not start an update transfer.");
  FileSink sink{handle.get(), file, &listener};
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, onFileData);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
  // Only a 200 answer is written to the file; error pages are not data.
  curl_easy_setopt(handle.get(), CURLOPT_FAILONERROR, 1L);
  CURLcode code = curl_easy_perform(handle.get());
  if (sink.writeFailed) return fail("Could not write the downloaded update to disk.");
  if (code == CURLE_HTTP_RETURNED_ERROR) return checkAnswer(handle.get());
  if (code != CURLE_OK) return transferFailure(code, errorBuffer, options);
  if (Status answer = checkAnswer(handle.get()); !answer) return answer;
  if (std::fflush(file) != 0) return fail("Could not write the downloaded update to disk.");
  sink.start();
  sink.flush();
  listener(DownloadEvent{DownloadEvent::Kind::Finished, std::nullopt, 0});
  return Done{};
}

}  // namespace dovrel::update
