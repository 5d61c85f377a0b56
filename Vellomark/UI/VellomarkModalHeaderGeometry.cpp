/*
 * Works out where the parts of a modal header go for a given width, from their measures alone.
 * Widths are settled first, then heights, since a subtitle's height depends on its column, and the
 * rectangles last.
 */
#include "UI/VellomarkModalHeaderGeometry.h"

#include <algorithm>

namespace vellomark {

namespace {

constexpr int kMinimumFlexibleSpace = 20;
constexpr int kTitleRowSpacing = 12;

} // namespace

VellomarkModalHeaderGeometry VellomarkModalHeaderGeometry::compute(int width,
                                                                   const VellomarkModalHeaderMeasures& m)
{
    const int hPad = m.horizontalPadding;
    const int spacing = m.spacing;
    const int closeSide = m.closeSide.value_or(0);
    // A default QSize measures -1 by -1, so each use of it below is guarded by a test for the
    // badge.
    const QSize badgeSize = m.badge.value_or(QSize());

    // mark, gap, title column, gap, flexible space of at least 20, [gap, close button]
    const int fixed = 2 * hPad + m.mark.width() + 2 * spacing + kMinimumFlexibleSpace +
                      (m.closeSide ? spacing + closeSide : 0);
    const int badgeReach = m.badge ? kTitleRowSpacing + badgeSize.width() : 0;
    const int columnIdeal = std::max(m.titleIdealWidth + badgeReach, m.subtitle ? m.subtitle->idealWidth : 0);
    // With fixed 164, ideal 242 and width 360, the column gets 196; a badge 30 wide reaches 42,
    // leaving the title 154. The inner max keeps the upper bound from falling below 0, which
    // std::clamp requires.
    const int columnWidth = std::clamp(width - fixed, 0, std::max(0, columnIdeal));
    const int titleWidth = std::clamp(columnWidth - badgeReach, 0, std::max(0, m.titleIdealWidth));
    const int titleRowHeight = std::max(m.titleHeight, m.badge ? badgeSize.height() : 0);
    const int subtitleHeight =
        m.subtitle && m.subtitle->heightForWidth ? m.subtitle->heightForWidth(columnWidth) : 0;
    const int columnHeight = titleRowHeight + (m.subtitle ? m.textSpacing + subtitleHeight : 0);
    // The tallest part sets the row and the others are centred in it. Halves round down, so 17
    // spare points leave 8 above and 9 below.
    const int rowHeight = std::max({m.mark.height(), columnHeight, closeSide});

    VellomarkModalHeaderGeometry g;
    g.height = m.topPadding + rowHeight + m.bottomPadding;
    g.idealWidth = fixed + columnIdeal;
    g.mark = QRect(hPad, m.topPadding + (rowHeight - m.mark.height()) / 2, m.mark.width(), m.mark.height());
    const int columnX = hPad + m.mark.width() + spacing;
    const int columnY = m.topPadding + (rowHeight - columnHeight) / 2;
    g.title = QRect(columnX, columnY + (titleRowHeight - m.titleHeight) / 2, titleWidth, m.titleHeight);
    if (m.badge) {
        g.badge =
            QRect(columnX + titleWidth + kTitleRowSpacing,
                  columnY + (titleRowHeight - badgeSize.height()) / 2, badgeSize.width(), badgeSize.height());
    }
    if (m.subtitle) {
        g.subtitle = QRect(columnX, columnY + titleRowHeight + m.textSpacing, columnWidth, subtitleHeight);
    }
    if (m.closeSide) {
        // Placed from the right edge, so spare width collects between the text column and the
        // button.
        g.close =
            QRect(width - hPad - closeSide, m.topPadding + (rowHeight - closeSide) / 2, closeSide, closeSide);
    }
    return g;
}

} // namespace vellomark
