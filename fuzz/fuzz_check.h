/*
 * Gives the fuzz targets their one check, which prints the failed condition with its place before
 * it aborts.
 */
#pragma once
// A broken invariant is a finding: abort, so that libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

// Evaluates the condition once, in every build type, so it may contain calls that do work. The
// do-while makes it one statement, usable in an unbraced if.
#define QV_FUZZ_CHECK(condition)                                                                   \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
