// Start-up figures of the test build for the benchmarks: each milestone is
// printed as "mirl-timing <name> <epoch ms>" when MIRL_TEST_TIMING is set.
// The shipped program reads no environment: there these do nothing.
#pragma once

#include <webkit2/webkit2.h>

namespace mirl {

#ifdef MIRL_TEST_BUILD
/// Prints `milestone` with the time now.
void timing_mark(const char* milestone);
/// Prints the page's own milestones (page committed, module running,
/// workspace drawn) as they happen in `view`.
void watch_page_timing(WebKitWebView* view);
#else
inline void timing_mark(const char*) {}
inline void watch_page_timing(WebKitWebView*) {}
#endif

}  // namespace mirl
