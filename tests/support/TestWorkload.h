#pragma once

// How much of a large set of sounds a test renders. A sanitized tree runs at -O1 with a check on
// every memory access and, for the fuzzers, a counter on every branch: the render there runs ten
// to twenty times slower than in the plain tree. The tests that render a whole bank of sounds
// take every `soundStride`-th sound there, an even spread over the bank that meets the same code
// paths, and every sound in the plain tree, which checks every value at full speed. Tests that
// sweep many sample rates keep the extremes and one common rate there, likewise.
namespace testsupport
{
#ifdef HALMO_SANITIZED_TREE
constexpr bool sanitizedTree = true;
#else
constexpr bool sanitizedTree = false;
#endif

constexpr int soundStride = sanitizedTree ? 8 : 1;
} // namespace testsupport
