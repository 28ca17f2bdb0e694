// <regex> for the tests. GCC 12 with the address sanitizer reports a
// possibly uninitialised std::function inside the library's regex compiler,
// where none is (its own code, not a test's).
#pragma once
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
