#pragma once

#include "Platform/XcbSupport.h"

#include <QString>

#include <cstdio>

namespace vellomark::test {

// One line from a probe program to the test that runs it. The test acts on the line through
// connections of its own to the X server (xdotool, import), so the server first carries out
// every request the probe has sent: what the line reports is then so for every client.
inline void tellTest(const QString& line)
{
    xcbRoundTrip(applicationXcbConnection());
    std::fputs(line.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace vellomark::test
