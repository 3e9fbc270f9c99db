// HTTPS transfers for the update service, through libcurl: certificate
// verification always on, HTTPS only (redirects included), bounded waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "outcome.h"

namespace dovrel::update {

struct HttpsOptions {
  // A PEM file of trusted certificates; empty means the system's store.
  std::string caBundle;
  long connectTimeoutSeconds = 15;
  // Whole-transfer limit; 0 means none (downloads use the stall limit).
  long totalTimeoutSeconds = 0;
  // A transfer that moves less than one byte per second for this long fails.
  long stallSeconds = 30;
  // Set from another thread to abandon a running transfer.
  const std::atomic<bool>* cancel = nullptr;
};

// A download's progress: Started once the answer's length is known (or known
// to be unknown), Progress for every stretch of bytes written, then Finished.
struct DownloadEvent {
  enum class Kind { Started, Progress, Finished };
  Kind kind;
  std::optional<std::uint64_t> contentLength;  // Started only
  std::uint64_t chunkLength = 0;               // Progress only
};

using DownloadListener = std::function<void(const DownloadEvent&)>;

// True when url starts with "https://" (in any letter case).
bool isHttpsUrl(const std::string& url);

// Fetches a small text (at most maxBytes) with a 200 answer.
Result<std::string> fetchHttpsText(const std::string& url, const HttpsOptions& options,
                                    std::size_t maxBytes);

// Streams a 200 answer into file, reporting events to listener on the
// calling thread. Progress events are gathered into stretches of at least
// 64 KiB (or the rest of the file) so that a fast transfer does not flood
// the page with events.
Status downloadHttpsFile(const std::string& url, const HttpsOptions& options, std::FILE* file,
                         const DownloadListener& listener);

}  // namespace dovrel::update
