// HTTPS transfers for the update service: certificate verification always
// on, HTTPS only (redirects included), bounded waits. Made with libcurl on
// Linux (https_fetch.cpp) and WinHTTP on Windows (https_fetch_winhttp.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "outcome.h"
#include "transfer_rules.h"

namespace dovrel::update {

struct HttpsOptions {
  // A PEM file of trusted certificates; empty means the system's store.
  std::string ca_bundle;
  long connect_timeout_seconds = 15;
  // Whole-transfer limit; 0 means none.
  long total_timeout_seconds = 0;
  // A transfer that moves fewer than low_speed_bytes_per_second bytes a second
  // for stall_seconds fails.
  long low_speed_bytes_per_second = 1;
  long stall_seconds = 30;
  // The largest answer a download accepts; 0 means no limit. A larger
  // announced length fails before any byte is written, and a body that grows
  // past it is stopped.
  std::uint64_t max_bytes = 0;
  // Set from another thread to abandon a running transfer.
  const std::atomic<bool>* cancel = nullptr;
};

// A download's progress: Started once the answer's length is known (or known
// to be unknown), Progress for every stretch of bytes written, then Finished.
struct DownloadEvent {
  enum class Kind { started, progress, finished };
  Kind kind;
  std::optional<std::uint64_t> content_length;  // Started only
  std::uint64_t chunk_length = 0;               // Progress only
};

using DownloadListener = std::function<void(const DownloadEvent&)>;

// Fetches a small text (at most max_bytes) with a 200 answer.
Result<std::string> fetch_https_text(const std::string& url, const HttpsOptions& options,
                                     std::size_t max_bytes);

// Streams a 200 answer of at most options.max_bytes into file, reporting
// events to listener on the calling thread. Progress events are gathered into stretches of at least
// 64 KiB (or the rest of the file) so that a fast transfer does not flood
// the page with events.
Status download_https_file(const std::string& url, const HttpsOptions& options, std::FILE* file,
                           const DownloadListener& listener);

}  // namespace dovrel::update
