#pragma once

#include "Platform/ScreenSnapshotSource.h"

#include <map>

namespace vellomark {

// Screens, pointer and pixels set by a test. A display without an image set snapshots
// as a null image.
class FakeScreenSnapshotSource final : public ScreenSnapshotSource {
public:
    std::vector<ScreenDescription> screens() const override { return screens_; }
    QPoint cursorPosition() const override { return cursor_; }
    QImage snapshot(quint32 displayID) override
    {
        ++snapshotCount_;
        const auto found = images_.find(displayID);
        return found == images_.end() ? QImage() : found->second;
    }

    void setScreens(std::vector<ScreenDescription> screens) { screens_ = std::move(screens); }
    void setCursorPosition(QPoint position) { cursor_ = position; }
    void setImage(quint32 displayID, QImage image) { images_[displayID] = std::move(image); }
    int snapshotCount() const { return snapshotCount_; }

private:
    std::vector<ScreenDescription> screens_;
    QPoint cursor_;
    std::map<quint32, QImage> images_;
    int snapshotCount_ = 0;
};

} // namespace vellomark
