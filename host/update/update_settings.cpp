#include "update_settings.h"

#include <cstdlib>

#include "self_replace.h"
#include "update_config.h"

namespace dovrel::update {
namespace {

void overrideFromEnvironment(std::string& setting, const char* name) {
  const char* value = std::getenv(name);
  if (value != nullptr && value[0] != '\0') setting = value;
}

}  // namespace

UpdateSettings buildUpdateSettings(std::string currentVersion) {
  UpdateSettings settings{config::kEndpoint, config::kPublicKey, config::kPlatform,
                          std::move(currentVersion), config::kCaBundle, runningExecutablePath()};
  if constexpr (config::kTestOverrides) {
    overrideFromEnvironment(settings.endpoint, "DOVREL_TEST_UPDATE_ENDPOINT");
    overrideFromEnvironment(settings.publicKey, "DOVREL_TEST_UPDATE_PUBLIC_KEY");
    overrideFromEnvironment(settings.caBundle, "DOVREL_TEST_UPDATE_CA_BUNDLE");
    std::string target;
    overrideFromEnvironment(target, "DOVREL_TEST_UPDATE_TARGET");
    if (!target.empty()) settings.installTarget = target;
  }
  return settings;
}

}  // namespace dovrel::update
