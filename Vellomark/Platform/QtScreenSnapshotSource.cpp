#include "Platform/QtScreenSnapshotSource.h"

#include "Platform/XcbSharedScreenReader.h"
#include "Platform/XcbSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>

namespace vellomark {

namespace {

// Long enough for the windows beneath a closed menu to draw what it exposed.
constexpr std::chrono::milliseconds kExposureTime{80};

// RandR output names ("HDMI-1") and their output identifiers, for the first X screen.
std::map<QString, quint32> randrOutputs()
{
    std::map<QString, quint32> outputs;
    xcb_connection_t* connection = applicationXcbConnection();
    if (!connection) {
        return outputs;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(setup);
    if (!roots.rem) {
        return outputs;
    }
    const auto resourcesCookie = xcb_randr_get_screen_resources_current(connection, roots.data->root);
    auto* resources = xcb_randr_get_screen_resources_current_reply(connection, resourcesCookie, nullptr);
    if (!resources) {
        return outputs;
    }
    const xcb_randr_output_t* ids = xcb_randr_get_screen_resources_current_outputs(resources);
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources);
    for (int i = 0; i < count; ++i) {
        const auto infoCookie = xcb_randr_get_output_info(connection, ids[i], resources->config_timestamp);
        auto* info = xcb_randr_get_output_info_reply(connection, infoCookie, nullptr);
        if (!info) {
            continue;
        }
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info));
        const int length = xcb_randr_get_output_info_name_length(info);
        outputs.emplace(QString::fromUtf8(name, length), ids[i]);
        std::free(info);
    }
    std::free(resources);
    return outputs;
}

} // namespace

QtScreenSnapshotSource::QtScreenSnapshotSource() = default;

QtScreenSnapshotSource::~QtScreenSnapshotSource() = default;

std::vector<QtScreenSnapshotSource::IdentifiedScreen> QtScreenSnapshotSource::identifiedScreens() const
{
    std::vector<IdentifiedScreen> result;
    const auto outputs = randrOutputs();
    const auto screens = QGuiApplication::screens();
    for (qsizetype index = 0; index < screens.size(); ++index) {
        QScreen* screen = screens[index];
        IdentifiedScreen identified{screen, std::nullopt};
        const auto found = outputs.find(screen->name());
        if (found != outputs.end()) {
            identified.displayID = found->second;
        } else if (outputs.empty()) {
            identified.displayID = static_cast<quint32>(index + 1);
        } else {
            // A screen that is no RandR output (a monitor set up by hand): X resource
            // identifiers use 29 bits, so the top bit keeps this one apart from them.
            identified.displayID = 0x80000000u | static_cast<quint32>(index + 1);
        }
        result.push_back(identified);
    }
    return result;
}

std::vector<ScreenDescription> QtScreenSnapshotSource::screens() const
{
    std::vector<ScreenDescription> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const auto& identified : identifiedScreens()) {
        result.push_back({identified.displayID, identified.screen->geometry(),
                          identified.screen->devicePixelRatio(), identified.screen == primary});
    }
    return result;
}

QPoint QtScreenSnapshotSource::cursorPosition() const
{
    return QCursor::pos();
}

void QtScreenSnapshotSource::whenScreenSettled(QObject* context, std::function<void()> read)
{
    // Only a capture asked for from one of our own menus or pages comes here. The server
    // carries out one client's requests in order, so a round trip puts the closing and our
    // drawing on the screen; what the closing exposed is drawn again only once the window
    // system has told the windows beneath, which no reply confirms, so that has a short time
    // of its own before the last round trip and the read.
    xcb_connection_t* connection = applicationXcbConnection();
    if (!connection) {
        read();
        return;
    }
    const auto roundTrip = [connection] { xcbRoundTrip(connection); };
    roundTrip();
    QTimer::singleShot(kExposureTime, context, [roundTrip, read = std::move(read)] {
        roundTrip();
        read();
    });
}

QImage QtScreenSnapshotSource::snapshot(quint32 displayID)
{
    if (!sharedReaderTried_) {
        sharedReaderTried_ = true;
        if (xcb_connection_t* connection = applicationXcbConnection()) {
            auto reader = std::make_unique<XcbSharedScreenReader>(connection);
            if (reader->isAvailable()) {
                sharedReader_ = std::move(reader);
            }
        }
    }
    for (const auto& identified : identifiedScreens()) {
        if (identified.displayID != displayID) {
            continue;
        }
        // With a device pixel ratio of 1 a screen's geometry is in X pixels.
        if (sharedReader_ && identified.screen->devicePixelRatio() == 1) {
            QImage image = sharedReader_->read(displayID, identified.screen->geometry());
            if (!image.isNull()) {
                return image;
            }
        }
        return identified.screen->grabWindow(0).toImage();
    }
    return {};
}

void QtScreenSnapshotSource::releaseBuffers()
{
    if (sharedReader_) {
        sharedReader_->release();
    }
}

} // namespace vellomark
