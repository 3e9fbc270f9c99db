// WebView2.h includes <EventToken.h>; MinGW-w64 ships the same header in lower
// case, which a case-sensitive build machine does not find by that name.
#pragma once
#include <eventtoken.h>
