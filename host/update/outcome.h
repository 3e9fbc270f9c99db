// The update service reports through the host's value-or-failure type, so a
// failure text reaches the page unchanged.
#pragma once

#include "../src/result.h"
