/*
 * Tells whether the main display shows the same part of the desktop as another one, going by what
 * the X server's RandR extension reports. Each query reads the state afresh: readOutputs() gathers
 * the outputs that are lit and the primary one, and mirroringOf() judges that list without talking
 * to the server. When the list cannot be read or is empty, the answer is Unknown. Requests are
 * sent one at a time, each waiting for its reply, so a query costs one or two round trips per
 * output on top of the fixed ones.
 */
#include "Platform/XcbDisplayMirroringSource.h"

#include "Platform/XcbSupport.h"

#include <xcb/randr.h>

#include <algorithm>
#include <memory>

namespace vellomark {

std::unique_ptr<DisplayMirroringSource> DisplayMirroringSource::createForApplication()
{
    xcb_connection_t* connection = applicationXcbConnection();
    if (!connection) {
        return std::make_unique<UnknownDisplayMirroringSource>();
    }
    return std::make_unique<XcbDisplayMirroringSource>(connection);
}

XcbDisplayMirroringSource::XcbDisplayMirroringSource(xcb_connection_t* connection) : connection_(connection)
{
}

DisplayMirroringState XcbDisplayMirroringSource::mainDisplayMirroring() const
{
    const auto outputs = readOutputs();
    return outputs ? mirroringOf(outputs->first, outputs->second) : DisplayMirroringState::Unknown;
}

// Only the main display counts: two others mirroring each other change nothing. Sizes are not
// compared, so outputs of 1920x1080 and 1280x720 both placed at (0,0) are mirrored, while a second
// one at (1920,0) with its own CRTC is not.
DisplayMirroringState XcbDisplayMirroringSource::mirroringOf(const std::vector<LitOutput>& outputs,
                                                             quint32 primaryOutput)
{
    if (outputs.empty()) {
        return DisplayMirroringState::Unknown;
    }
    auto main = std::find_if(outputs.begin(), outputs.end(),
                             [&](const LitOutput& output) { return output.output == primaryOutput; });
    // Reached when no primary output is set or the primary is not lit; the first lit output then
    // stands in.
    if (main == outputs.end()) {
        main = outputs.begin();
    }
    const bool mirrored = std::any_of(outputs.begin(), outputs.end(), [&](const LitOutput& other) {
        return other.output != main->output &&
               (other.crtc == main->crtc || other.area.topLeft() == main->area.topLeft());
    });
    return mirrored ? DisplayMirroringState::Mirrored : DisplayMirroringState::NotMirrored;
}

std::optional<std::pair<std::vector<XcbDisplayMirroringSource::LitOutput>, quint32>>
XcbDisplayMirroringSource::readOutputs() const
{
    if (!connection_ || xcb_connection_has_error(connection_)) {
        return std::nullopt;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_randr_id);
    if (!extension || !extension->present) {
        return std::nullopt;
    }
    xcb_generic_error_t* error = nullptr;
    const auto version = takeXcbReply(
        xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 3), &error),
        error);
    // The requests for the current resources and the primary output came with RandR 1.3, so 1.2 is
    // turned away here.
    if (!version || (version->major_version == 1 && version->minor_version < 3)) {
        return std::nullopt;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    if (!screen) {
        return std::nullopt;
    }
    // The "current" request returns what the server already knows, without the slow probing of the
    // hardware that the older one can set off.
    const auto resources = takeXcbReply(
        xcb_randr_get_screen_resources_current_reply(
            connection_, xcb_randr_get_screen_resources_current(connection_, screen->root), &error),
        error);
    if (!resources) {
        return std::nullopt;
    }
    const auto primary =
        takeXcbReply(xcb_randr_get_output_primary_reply(
                         connection_, xcb_randr_get_output_primary(connection_, screen->root), &error),
                     error);

    std::vector<LitOutput> lit;
    // Points into the reply's own memory, so resources must live until the loop is done.
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int outputCount = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < outputCount; ++i) {
        const auto info = takeXcbReply(
            xcb_randr_get_output_info_reply(
                connection_, xcb_randr_get_output_info(connection_, outputs[i], resources->config_timestamp),
                &error),
            error);
        // An output can be plugged in yet driven by no CRTC, and then shows nothing. One whose
        // connection state is unknown still counts. A failed query drops this output alone, not
        // the whole list.
        if (!info || info->crtc == XCB_NONE || info->connection == XCB_RANDR_CONNECTION_DISCONNECTED) {
            continue;
        }
        const auto crtc = takeXcbReply(
            xcb_randr_get_crtc_info_reply(
                connection_, xcb_randr_get_crtc_info(connection_, info->crtc, resources->config_timestamp),
                &error),
            error);
        if (!crtc || crtc->mode == XCB_NONE || crtc->width == 0 || crtc->height == 0) {
            continue;
        }
        lit.push_back({outputs[i], info->crtc, QRect(crtc->x, crtc->y, crtc->width, crtc->height)});
    }
    // A failed primary query is not fatal: 0 is no output's id, so mirroringOf() falls back to the
    // first lit output.
    return std::make_pair(std::move(lit), primary ? quint32(primary->output) : quint32(0));
}

} // namespace vellomark
