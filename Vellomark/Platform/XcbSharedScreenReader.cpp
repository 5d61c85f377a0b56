#include "Platform/XcbSharedScreenReader.h"

#include "Platform/XcbSupport.h"

#include <xcb/shm.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace vellomark {

namespace {

constexpr quint32 kAllPlanes = ~0u;

// Whether the root visual is 24-bit TrueColor in 32-bit pixels with red, green and blue in
// the bytes Qt's RGB32 expects on this machine's byte order.
bool rootIsXrgb32(xcb_connection_t* connection, const xcb_screen_t* screen)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || screen->root_depth != 24) {
        return false;
    }
    bool thirtyTwoBits = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == 24) {
            thirtyTwoBits = formats.data->bits_per_pixel == 32;
        }
    }
    if (!thirtyTwoBits) {
        return false;
    }
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen->root_visual) {
                return visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                       visuals.data->red_mask == 0xff0000 && visuals.data->green_mask == 0x00ff00 &&
                       visuals.data->blue_mask == 0x0000ff;
            }
        }
    }
    return false;
}

} // namespace

// One segment: the memory mapped here and the server's attachment to it. The mapping lives
// as long as the reader or an image still holds the segment.
struct XcbSharedScreenReader::Segment {
    ~Segment()
    {
        if (memory) {
            ::munmap(memory, static_cast<size_t>(size));
        }
    }
    void* memory = nullptr;
    qsizetype size = 0;
    xcb_shm_seg_t id = 0;
};

XcbSharedScreenReader::XcbSharedScreenReader(xcb_connection_t* connection) : connection_(connection)
{
    if (!connection_ || xcb_connection_has_error(connection_)) {
        return;
    }
    const xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    if (!roots.rem || !rootIsXrgb32(connection_, roots.data)) {
        return;
    }
    root_ = roots.data->root;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (!extension || !extension->present) {
        return;
    }
    xcb_generic_error_t* error = nullptr;
    const auto version = takeXcbReply(
        xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), &error), error);
    // Segments passed as file descriptors came with version 1.2.
    available_ = version &&
                 (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
}

XcbSharedScreenReader::~XcbSharedScreenReader()
{
    release();
}

std::shared_ptr<XcbSharedScreenReader::Segment> XcbSharedScreenReader::segmentFor(quint32 key, qsizetype size)
{
    auto kept = segments_.find(key);
    if (kept != segments_.end()) {
        // Only this reader holds it: no image shows its pixels any more.
        if (kept->second->size == size && kept->second.use_count() == 1) {
            return kept->second;
        }
        drop(kept->second);
        segments_.erase(kept);
    }
    const int descriptor = ::memfd_create("vellomark-screen", MFD_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    auto segment = std::make_shared<Segment>();
    if (::ftruncate(descriptor, size) == 0) {
        // Touched here at once, in one call, rather than page by page as the pixels arrive.
        void* memory = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_POPULATE, descriptor, 0);
        if (memory != MAP_FAILED) {
            segment->memory = memory;
            segment->size = size;
        }
    }
    if (!segment->memory) {
        ::close(descriptor);
        return nullptr;
    }
    segment->id = xcb_generate_id(connection_);
    // The request takes the descriptor over and closes it once sent.
    const auto attached = xcb_shm_attach_fd_checked(connection_, segment->id, descriptor, false);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, attached)) {
        std::free(error);
        return nullptr;
    }
    segments_[key] = segment;
    return segment;
}

void XcbSharedScreenReader::drop(const std::shared_ptr<Segment>& segment)
{
    // The server writes into it no more; the mapping goes with the last holder.
    xcb_shm_detach(connection_, segment->id);
    xcb_flush(connection_);
}

QImage XcbSharedScreenReader::read(quint32 key, const QRect& area)
{
    if (!available_ || area.isEmpty() || xcb_connection_has_error(connection_)) {
        return {};
    }
    const qsizetype bytesPerLine = qsizetype(area.width()) * 4;
    const auto segment = segmentFor(key, bytesPerLine * area.height());
    if (!segment) {
        return {};
    }
    xcb_generic_error_t* error = nullptr;
    const auto reply = takeXcbReply(
        xcb_shm_get_image_reply(connection_,
                                xcb_shm_get_image(connection_, root_, static_cast<int16_t>(area.x()),
                                                  static_cast<int16_t>(area.y()),
                                                  static_cast<uint16_t>(area.width()),
                                                  static_cast<uint16_t>(area.height()), kAllPlanes,
                                                  XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id, 0),
                                &error),
        error);
    if (!reply || reply->size != static_cast<uint32_t>(segment->size)) {
        return {};
    }
    // The image keeps the segment alive; its last copy lets go of it, on whichever thread.
    auto* holder = new std::shared_ptr<Segment>(segment);
    // Read-only to the image: a painter on it or a change to it works on a copy.
    return QImage(
        static_cast<const uchar*>(segment->memory), area.width(), area.height(), bytesPerLine,
        QImage::Format_RGB32, [](void* held) { delete static_cast<std::shared_ptr<Segment>*>(held); },
        holder);
}

void XcbSharedScreenReader::release()
{
    for (const auto& [key, segment] : segments_) {
        drop(segment);
    }
    segments_.clear();
}

} // namespace vellomark
