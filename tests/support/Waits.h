#pragma once

namespace vellomark::test {

// The bound for waiting on something that really runs: a worker thread, a process, an X
// server, a real text recognition. Waits poll what they wait for and return as soon as it
// holds, so the bound only matters when something hangs; it is long enough for a busy
// two-core machine running the sanitizer build, and inside the five minutes CTest gives a
// test.
inline constexpr int kGenerousWaitMs = 240'000;

} // namespace vellomark::test
