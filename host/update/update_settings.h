// The update service's settings for this build of the program.
#pragma once

#include <string>

#include "update_service.h"

namespace dovrel::update {

// The build's endpoint, public key, platform and certificate store, with
// the program's own file as the install target. A build configured for
// tests also takes DOVREL_TEST_UPDATE_ENDPOINT, DOVREL_TEST_UPDATE_PUBLIC_KEY,
// DOVREL_TEST_UPDATE_CA_BUNDLE, DOVREL_TEST_UPDATE_TARGET and
// DOVREL_TEST_UPDATE_STALL_SECONDS from the environment; any other build
// ignores them.
UpdateSettings build_update_settings(std::string current_version);

}  // namespace dovrel::update
