#pragma once

#include <cstdio>
#include <cstdlib>

// A property a fuzz target holds for every input. A failed check aborts, which libFuzzer
// reports as a crash with the input that caused it, and which fails the smoke test.
#define TAVILO_FUZZ_CHECK(condition)                                                              \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
