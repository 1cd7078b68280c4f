#pragma once

#include <curl/curl.h>

#include <mutex>

namespace tavilo {

// libcurl's global set-up, once per process whichever part of it uses the library first, and
// before any thread makes a handle; never undone, as other parts of the process may use it too.
// Header only: what includes it links libcurl itself.
inline void ensureCurlGlobalInit()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace tavilo
