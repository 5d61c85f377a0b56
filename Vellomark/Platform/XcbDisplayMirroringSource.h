#pragma once

#include "Platform/DisplayMirroringSource.h"

#include <QRect>

#include <optional>
#include <vector>

#include <xcb/xcb.h>

namespace vellomark {

// Display mirroring on X11 through RandR (1.3 or later). The main display is the
// primary output, or the first lit output when none is primary. It is mirrored when
// another lit output scans out the same CRTC, or a CRTC placed at the same origin of the
// desktop (what "xrandr --same-as" and display settings' "mirror" do). Without RandR
// the answer is "unknown".
class XcbDisplayMirroringSource final : public DisplayMirroringSource {
public:
    // One output that shows a picture: its CRTC and where that CRTC lies on the desktop.
    struct LitOutput {
        quint32 output = 0;
        quint32 crtc = 0;
        QRect area;

        bool operator==(const LitOutput&) const = default;
    };

    // `connection` is not owned and must outlive the source.
    explicit XcbDisplayMirroringSource(xcb_connection_t* connection);

    DisplayMirroringState mainDisplayMirroring() const override;

    // The decision over a snapshot of the lit outputs, in the server's order, and the
    // primary output (0 for none). No lit output at all: "unknown".
    static DisplayMirroringState mirroringOf(const std::vector<LitOutput>& outputs, quint32 primaryOutput);

private:
    // The lit outputs and the primary output, or nothing when RandR cannot be asked.
    std::optional<std::pair<std::vector<LitOutput>, quint32>> readOutputs() const;

    xcb_connection_t* connection_;
};

} // namespace vellomark
