#pragma once

#include "Platform/ScreenSnapshotSource.h"

#include <memory>

class QScreen;

namespace vellomark {

class XcbSharedScreenReader;

// Screens as Qt sees them. On X11 a screen's display identifier is its RandR output;
// where the window system names no outputs at all (other platforms, a server without
// RandR) it is the screen's 1-based position in Qt's list, and a screen that matches no
// output gets that position with the top bit set.
//
// On X11 the pixels come through a shared-memory segment kept between reads
// (XcbSharedScreenReader) until releaseBuffers(); where that is not offered, through Qt.
class QtScreenSnapshotSource final : public ScreenSnapshotSource {
public:
    QtScreenSnapshotSource();
    ~QtScreenSnapshotSource() override;

    std::vector<ScreenDescription> screens() const override;
    QPoint cursorPosition() const override;
    QImage snapshot(quint32 displayID) override;
    void whenScreenSettled(QObject* context, std::function<void()> read) override;
    void releaseBuffers() override;

private:
    struct IdentifiedScreen {
        QScreen* screen = nullptr;
        std::optional<quint32> displayID;
    };
    std::vector<IdentifiedScreen> identifiedScreens() const;

    // Made with the first read.
    std::unique_ptr<XcbSharedScreenReader> sharedReader_;
    bool sharedReaderTried_ = false;
};

} // namespace vellomark
