#pragma once

namespace vellomark {

// Memory the program has freed but its allocator still holds. A tray application lives for
// days; after a burst of work (start-up, a flight, a capture's recognition) most of what the
// burst used is free again, yet the allocator keeps the pages for a reuse that may not come.
class FreedMemory {
public:
    // Gives the free pages of every allocator arena back to the system. Costs a walk over
    // the free lists (well under a millisecond at this program's sizes); call it once a
    // burst has ended, not in a loop.
    static void returnToSystem();

    // From now on, every pool gives back the free space at its end as soon as it passes a
    // small threshold, and large blocks are mapped on their own and unmapped when freed.
    // The allocator otherwise raises both thresholds after the first large block is freed
    // (a screen image, a recogniser's buffers), and returnToSystem() cannot reach the free
    // end of a worker thread's pool: measured here, the 8 MB of a screen image read on Qt's
    // X connection thread stayed resident through every trim. For the whole process, once
    // set; call it before a burst whose memory must come back.
    static void keepThresholdsFixed();
};

} // namespace vellomark
