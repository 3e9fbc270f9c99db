/*
 * Fills the settings from the build's constants and the running executable's path, then, in a test
 * build only, lets environment variables replace single values.
 */
#include "update_settings.h"

#include <cstdlib>

#include "self_replace.h"
#include "update_config.h"

namespace dovrel::update {
namespace {

void override_from_environment(std::string& setting, const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so the built-in value stays.
  if (value != nullptr && value[0] != '\0') setting = value;
}

void override_from_environment(long& setting, const char* name) {
  std::string text;
  override_from_environment(text, name);
  if (text.empty()) return;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Only a whole positive number is taken: "5" sets 5, while "5s" stops at the s and "0" fails the
  // range test, leaving the default.
  if (*end == '\0' && value > 0) setting = value;
}

}  // namespace

UpdateSettings build_update_settings(std::string current_version) {
  // Values go by position, so they must keep the field order of UpdateSettings; limits keeps its
  // defaults.
  UpdateSettings settings{config::kEndpoint, config::kPublicKey,
                          config::kPlatform, std::move(current_version),
                          config::kCaBundle, running_executable_path()};
  if constexpr (config::kTestOverrides) {
    override_from_environment(settings.endpoint, "DOVREL_TEST_UPDATE_ENDPOINT");
    override_from_environment(settings.public_key, "DOVREL_TEST_UPDATE_PUBLIC_KEY");
    override_from_environment(settings.ca_bundle, "DOVREL_TEST_UPDATE_CA_BUNDLE");
    std::string target;
    override_from_environment(target, "DOVREL_TEST_UPDATE_TARGET");
    if (!target.empty()) settings.install_target = target;
    // A stalled transfer fails after this many seconds instead of thirty.
    override_from_environment(settings.limits.check_stall_seconds,
                              "DOVREL_TEST_UPDATE_STALL_SECONDS");
    // The same variable sets both limits, so 2 shortens manifest and release stalls alike.
    override_from_environment(settings.limits.download_low_speed_seconds,
                              "DOVREL_TEST_UPDATE_STALL_SECONDS");
  }
  return settings;
}

}  // namespace dovrel::update
