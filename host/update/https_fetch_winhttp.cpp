// The update transfers on Windows, through WinHTTP (part of Windows, so the
// program brings no TLS stack of its own): the system's certificate store
// and checks, automatic proxy discovery, redirects only to HTTPS, and the
// same bounds as the libcurl transfers on Linux. WinHTTP has no low-speed
// limit or largest-size limit of its own; both are counted here around its
// reads, each of whose waits for data ends after the stall time. Its
// asynchronous mode lets a cancel end any wait at once.
#include <windows.h>
// After windows.h, which it needs.
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "https_fetch.h"
#include "platform_windows.h"

namespace dovrel::update {
namespace {

using Clock = std::chrono::steady_clock;
using platform::windows::utf8_from_wide;
using platform::windows::wide_from_utf8;

constexpr std::uint64_t kProgressStretch = 64 * 1024;

class InternetHandle {
 public:
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  InternetHandle(InternetHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
  }
  InternetHandle& operator=(InternetHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_ = nullptr;
};

// WinHTTP's own text for its error numbers, which the system's table lacks.
std::string winhttp_error_text(DWORD error) {
  PWSTR buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleW(L"winhttp.dll"), error, 0, reinterpret_cast<PWSTR>(&buffer), 0, nullptr);
  std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
  LocalFree(buffer);
  while (!text.empty() && iswspace(text.back())) text.pop_back();
  if (text.empty()) text = L"WinHTTP error";
  return utf8_from_wide(text) + " (error " + std::to_string(error) + ")";
}

// One request in WinHTTP's asynchronous mode: each step is started and then
// waited for here, in pieces of 100 ms between which the cancel flag is
// looked at, so that a cancel (the worker's, when the program ends) ends a
// wait at once instead of after the stall time; WinHTTP's own timeouts still
// end each step. What the callbacks write to (the read buffer included) is
// freed by the last callback, the handle's closing, which WinHTTP may send
// only once a step still under way has ended: closing does not wait for it.
class AsyncRequest {
 public:
  explicit AsyncRequest(HINTERNET request) : request_(request), state_(new State) {
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(state_);
    WinHttpSetOption(request_, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    WinHttpSetStatusCallback(request_, &AsyncRequest::on_status,
                             WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                             0);
  }
  ~AsyncRequest() { WinHttpCloseHandle(request_); }
  AsyncRequest(const AsyncRequest&) = delete;
  AsyncRequest& operator=(const AsyncRequest&) = delete;

  HINTERNET get() const { return request_; }
  DWORD_PTR context() const { return reinterpret_cast<DWORD_PTR>(state_); }
  std::vector<std::uint8_t>& buffer() { return state_->buffer; }

  // Starts a step with `start` (a WinHTTP call that answers at once) and
  // waits for its completion; gives the byte count the completion reports.
  Result<DWORD> run(const std::function<BOOL()>& start, const HttpsOptions& options) {
    State& state = *state_;
    {
      std::lock_guard lock(state.mutex);
      state.done = false;
      state.error = 0;
      state.bytes = 0;
    }
    if (!start()) return fail_with(GetLastError(), options);
    std::unique_lock lock(state.mutex);
    while (!state.done) {
      if (options.cancel != nullptr && options.cancel->load())
        return fail("The update transfer was cancelled.");
      state.changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (state.error != 0) return fail_with(state.error, options);
    return state.bytes;
  }

 private:
  struct State {
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(64 * 1024);
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    DWORD error = 0;
    DWORD bytes = 0;
  };

  static Failure fail_with(DWORD error, const HttpsOptions& options) {
    if (options.cancel != nullptr && options.cancel->load())
      return fail("The update transfer was cancelled.");
    return fail("Could not reach the update server: " + winhttp_error_text(error));
  }

  static void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information,
                                 DWORD length) {
    auto* state = reinterpret_cast<State*>(context);
    if (state == nullptr) return;
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
      delete state;
      return;
    }
    std::lock_guard lock(state->mutex);
    switch (status) {
      case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
      case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        break;
      case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        state->bytes = *static_cast<DWORD*>(information);
        break;
      case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        state->bytes = length;
        break;
      case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        state->error = static_cast<WINHTTP_ASYNC_RESULT*>(information)->dwError;
        if (state->error == 0) state->error = ERROR_WINHTTP_INTERNAL_ERROR;
        break;
      default:
        return;
    }
    state->done = true;
    state->changed.notify_all();
  }

  HINTERNET request_;
  State* state_;
};

// A request whose answer's headers have arrived. The handles close in the
// reverse order of their making.
struct Transfer {
  InternetHandle session;
  InternetHandle connection;
  std::unique_ptr<AsyncRequest> request;
};

Failure transfer_failure(DWORD error, const HttpsOptions& options) {
  if (options.cancel != nullptr && options.cancel->load())
    return fail("The update transfer was cancelled.");
  return fail("Could not reach the update server: " + winhttp_error_text(error));
}

DWORD milliseconds(long seconds) {
  return seconds <= 0 ? 0 : static_cast<DWORD>(std::min<long>(seconds, 24 * 3600) * 1000);
}

std::optional<std::uint64_t> content_length(HINTERNET request) {
  wchar_t text[32] = {};
  DWORD size = sizeof text;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                           text, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  std::uint64_t length = 0;
  const wchar_t* digit = text;
  if (*digit == L'\0') return std::nullopt;
  for (; *digit != L'\0'; ++digit) {
    if (*digit < L'0' || *digit > L'9' || length > (UINT64_MAX - 9) / 10) return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(*digit - L'0');
  }
  return length;
}

Status check_status(HINTERNET request, const HttpsOptions& options) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return transfer_failure(GetLastError(), options);
  }
  if (status != 200)
    return fail("The update server answered with status " + std::to_string(status) + ".");
  return Done{};
}

// Sends a GET for url and waits for the answer's headers.
Result<Transfer> start_transfer(const std::string& url, const HttpsOptions& options) {
  if (!is_allowed_update_url(url)) return fail("The update address must use HTTPS: " + url);
  std::wstring address = wide_from_utf8(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(address.c_str(), 0, 0, &parts) || parts.dwHostNameLength == 0)
    return fail("The update address is not valid: " + url);
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo != nullptr) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  Transfer transfer;
  // Automatic proxy discovery needs Windows 8.1; the older default is the
  // fall-back.
  transfer.session = InternetHandle(
      WinHttpOpen(L"Dovrel-updater", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                  WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!transfer.session) {
    transfer.session = InternetHandle(
        WinHttpOpen(L"Dovrel-updater", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                    WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  }
  if (!transfer.session) return transfer_failure(GetLastError(), options);
  const DWORD connect = milliseconds(options.connect_timeout_seconds);
  const DWORD stall = milliseconds(options.stall_seconds);
  WinHttpSetTimeouts(transfer.session.get(), static_cast<int>(connect), static_cast<int>(connect),
                     static_cast<int>(stall), static_cast<int>(stall));
  // The wait for the answer's headers has a limit of its own (90 seconds
  // unless set).
  DWORD headers_wait = stall;
  WinHttpSetOption(transfer.session.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headers_wait,
                   sizeof headers_wait);
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(transfer.session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  DWORD redirects = 5;
  WinHttpSetOption(transfer.session.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                   sizeof redirects);

  transfer.connection =
      InternetHandle(WinHttpConnect(transfer.session.get(), host.c_str(), parts.nPort, 0));
  if (!transfer.connection) return transfer_failure(GetLastError(), options);
  HINTERNET request = WinHttpOpenRequest(transfer.connection.get(), L"GET", path.c_str(), nullptr,
                                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         secure ? WINHTTP_FLAG_SECURE : 0);
  if (request == nullptr) return transfer_failure(GetLastError(), options);
  transfer.request = std::make_unique<AsyncRequest>(request);
  AsyncRequest& async = *transfer.request;
  auto sent = async.run(
      [&] {
        return WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                  WINHTTP_NO_REQUEST_DATA, 0, 0, async.context());
      },
      options);
  if (!sent) return fail(sent.error());
  auto answered = async.run([&] { return WinHttpReceiveResponse(request, nullptr); }, options);
  if (!answered) return fail(answered.error());
  return transfer;
}

// Reads the answer's body to its end, handing every piece to `use`. Fails
// when the transfer is cancelled, takes longer than the total limit, or
// moves fewer bytes than the low-speed limit in any stretch of the stall
// time; a read that waits longer than the stall time fails in WinHTTP.
Status read_body(AsyncRequest& async, const HttpsOptions& options,
                 const std::function<Status(std::span<const std::uint8_t>)>& use) {
  const auto started = Clock::now();
  auto window_start = started;
  std::uint64_t window_bytes = 0;
  const auto stall = std::chrono::seconds(options.stall_seconds);
  const auto total = std::chrono::seconds(options.total_timeout_seconds);
  std::vector<std::uint8_t>& buffer = async.buffer();
  for (;;) {
    // Asking first what has arrived lets a slow answer be counted as it
    // comes rather than once a whole buffer is filled.
    auto available =
        async.run([&] { return WinHttpQueryDataAvailable(async.get(), nullptr); }, options);
    if (!available) return fail(available.error());
    if (available.value() == 0) return Done{};
    const DWORD wanted = std::min(available.value(), static_cast<DWORD>(buffer.size()));
    auto read = async.run(
        [&] { return WinHttpReadData(async.get(), buffer.data(), wanted, nullptr); }, options);
    if (!read) return fail(read.error());
    const DWORD got = read.value();
    if (got == 0) return Done{};
    if (Status used = use(std::span(buffer.data(), got)); !used) return used;
    const auto now = Clock::now();
    if (options.total_timeout_seconds > 0 && now - started > total) {
      return fail("Could not reach the update server: the transfer took longer than " +
                  std::to_string(options.total_timeout_seconds) + " seconds.");
    }
    window_bytes += got;
    if (options.stall_seconds > 0 && now - window_start >= stall) {
      const auto least = static_cast<std::uint64_t>(options.low_speed_bytes_per_second) *
                         static_cast<std::uint64_t>(options.stall_seconds);
      if (window_bytes < least) {
        return fail("Could not reach the update server: the transfer was slower than " +
                    std::to_string(options.low_speed_bytes_per_second) + " bytes a second for " +
                    std::to_string(options.stall_seconds) + " seconds.");
      }
      window_start = now;
      window_bytes = 0;
    }
  }
}

}  // namespace

Result<std::string> fetch_https_text(const std::string& url, const HttpsOptions& options,
                                     std::size_t max_bytes) {
  auto transfer = start_transfer(url, options);
  if (!transfer) return fail(transfer.error());
  AsyncRequest& request = *transfer.value().request;
  if (Status answer = check_status(request.get(), options); !answer) return fail(answer.error());
  std::string text;
  Status read = read_body(request, options, [&](std::span<const std::uint8_t> piece) -> Status {
    if (text.size() + piece.size() > max_bytes)
      return fail("The update server's answer is too large.");
    text.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return Done{};
  });
  if (!read) return fail(read.error());
  return text;
}

Status download_https_file(const std::string& url, const HttpsOptions& options, std::FILE* file,
                           const DownloadListener& listener) {
  auto transfer = start_transfer(url, options);
  if (!transfer) return fail(transfer.error());
  AsyncRequest& request = *transfer.value().request;
  // Only a 200 answer is written to the file; error pages are not data.
  if (Status answer = check_status(request.get(), options); !answer) return answer;
  const std::optional<std::uint64_t> length = content_length(request.get());
  if (options.max_bytes != 0 && length && *length > options.max_bytes)
    return fail(too_large_text(options.max_bytes));
  listener(DownloadEvent{DownloadEvent::Kind::started, length, 0});

  std::uint64_t received = 0;
  std::uint64_t pending = 0;
  Status read = read_body(request, options, [&](std::span<const std::uint8_t> piece) -> Status {
    // A body without a length, or one that runs past it, is stopped here.
    if (options.max_bytes != 0 && received + piece.size() > options.max_bytes)
      return fail(too_large_text(options.max_bytes));
    received += piece.size();
    if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size())
      return fail("Could not write the downloaded update to disk.");
    pending += piece.size();
    if (pending >= kProgressStretch) {
      listener(DownloadEvent{DownloadEvent::Kind::progress, std::nullopt, pending});
      pending = 0;
    }
    return Done{};
  });
  if (!read) return read;
  if (std::fflush(file) != 0) return fail("Could not write the downloaded update to disk.");
  if (pending > 0) listener(DownloadEvent{DownloadEvent::Kind::progress, std::nullopt, pending});
  listener(DownloadEvent{DownloadEvent::Kind::finished, std::nullopt, 0});
  return Done{};
}

}  // namespace dovrel::update
