#pragma once

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <map>
#include <memory>

namespace vellomark {

// Reads screen pixels through a shared-memory segment of the X server (MIT-SHM), kept from
// one read to the next. The server writes the pixels straight into pages both sides have
// already touched, so a read after the first costs well under a millisecond for a full HD
// screen; reading through the socket, or into a fresh segment, makes both sides fault in
// every page of 8 MB each time (tens of milliseconds on a virtual machine).
//
// An image read here shares the segment's memory until it is dropped; a read while the last
// image of a segment is still alive goes into a new segment. release() gives the segments back
// (the memory of an image still alive goes with its last copy). GUI thread only, except that
// the images may be dropped on any thread.
class XcbSharedScreenReader {
public:
    explicit XcbSharedScreenReader(xcb_connection_t* connection);
    ~XcbSharedScreenReader();
    XcbSharedScreenReader(const XcbSharedScreenReader&) = delete;
    XcbSharedScreenReader& operator=(const XcbSharedScreenReader&) = delete;

    // Whether the server offers shared-memory images with file descriptors and the first
    // screen's pixels are 32-bit xRGB, the only layout read here.
    bool isAvailable() const { return available_; }

    // The pixels of `area` of the first X screen's root window (X pixels), or a null image
    // when the read fails. `key` tells the areas apart that keep segments of their own.
    QImage read(quint32 key, const QRect& area);

    // Detaches and gives back every kept segment.
    void release();

private:
    struct Segment;

    std::shared_ptr<Segment> segmentFor(quint32 key, qsizetype size);
    void drop(const std::shared_ptr<Segment>& segment);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    bool available_ = false;
    std::map<quint32, std::shared_ptr<Segment>> segments_;
};

} // namespace vellomark
