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
};

} // namespace vellomark
