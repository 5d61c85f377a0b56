#pragma once

#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

namespace vellomark {

// What the parts of a modal's header row measure, in whole points: the paddings and gaps of
// the layout and the sizes of the mark, title, badge, subtitle and close button. A part that is
// not shown has no value.
struct VellomarkModalHeaderMeasures {
    int topPadding = 0;
    int bottomPadding = 0;
    int horizontalPadding = 0;
    int spacing = 0;
    // Between the title row and the subtitle.
    int textSpacing = 0;
    QSize mark;
    int titleIdealWidth = 0;
    int titleHeight = 0;
    std::optional<QSize> badge;
    struct Subtitle {
        int idealWidth = 0;
        // The subtitle's height when it is laid out this wide.
        std::function<int(int width)> heightForWidth;
    };
    std::optional<Subtitle> subtitle;
    // The side of the square close button.
    std::optional<int> closeSide;
};

// The header row of a modal, laid out for a width: the mark, a column with the title (and the
// badge 12 points after it) over the subtitle, a flexible space of at least 20 points, and the
// close button at the trailing edge; each is centred in the row's height. The title gives way
// first when the row is too narrow, then the column. A part that is not shown has an empty
// rectangle.
struct VellomarkModalHeaderGeometry {
    QRect mark;
    QRect title;
    QRect badge;
    QRect subtitle;
    QRect close;
    int height = 0;
    // The width at which nothing has to give way.
    int idealWidth = 0;

    bool operator==(const VellomarkModalHeaderGeometry&) const = default;

    static VellomarkModalHeaderGeometry compute(int width, const VellomarkModalHeaderMeasures& measures);
};

} // namespace vellomark
