#pragma once

#include "UI/NinePatch.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QScrollArea;

namespace vellomark {

namespace ui {
class TextLabel;
}
class VellomarkSourceExcerpt;

// Colouring of the header badge.
enum class VellomarkModalHeaderBadgeStyle { accent, neutral };

// Which window chrome the header shows.
struct VellomarkModalShellChromePolicy {
    bool showsHeaderCloseButton;

    bool operator==(const VellomarkModalShellChromePolicy&) const = default;
};

// The 24 metrics of a modal. Lengths are points; the four opacities lie between 0 and 1.
// There is no default layout: every caller gives all of them.
struct VellomarkModalShellLayout {
    double headerTopPadding;
    double headerBottomPadding;
    double headerHorizontalPadding;
    double headerSpacing;
    double headerTextSpacing;
    double titleFontSize;
    double subtitleFontSize;
    double accentRailHeight;
    double closeButtonSize;
    double closeIconSize;
    double closeButtonBackgroundOpacity;
    double contentHorizontalPadding;
    double contentVerticalPadding;
    double contentSpacing;
    double footerVerticalPadding;
    double cornerRadius;
    double outerRenderInset;
    double outerStrokeOpacity;
    double keyShadowOpacity;
    double keyShadowRadius;
    double keyShadowY;
    double ambientShadowOpacity;
    double ambientShadowRadius;
    double ambientShadowY;

    static constexpr std::size_t kMetricCount = 24;
    // The metrics in declaration order, and back.
    std::array<double, kMetricCount> values() const;
    static VellomarkModalShellLayout fromValues(const std::array<double, kMetricCount>& values);
    // The metrics of the large sheets (the task confirmation sheet and the task editor).
    static VellomarkModalShellLayout largeSheet();

    bool operator==(const VellomarkModalShellLayout&) const = default;
};

// Everything a caller passes to the shell besides the close action and the two views.
struct VellomarkModalShellFields {
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> headerSystemImage;
    std::optional<QString> headerBadge;
    VellomarkModalHeaderBadgeStyle headerBadgeStyle;
    std::optional<QString> sourceLabel;
    std::optional<QString> sourceText;
    double width;
    std::optional<double> height;
    VellomarkModalShellChromePolicy chromePolicy;
    bool showsContentScrollIndicators;
    bool allowsContentScrolling;
    VellomarkModalShellLayout layout;

    bool operator==(const VellomarkModalShellFields&) const = default;
};

// The common frame of the application's sheets: a white card with a header (mark, title,
// optional badge and subtitle, optional close button), an optional quoted source, the caller's
// content and a footer band for the caller's buttons, outlined by a hairline and lifted by two
// soft shadows drawn inside its transparent outer margin. It only draws: it keeps no state of
// its own and never closes itself; the close button runs the caller's action.
class VellomarkModalShell : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content` and `footer` (either may be null).
    VellomarkModalShell(VellomarkModalShellFields fields, std::function<void()> onClose, QWidget* content,
                        QWidget* footer, QWidget* parent = nullptr);
    ~VellomarkModalShell() override;

    const VellomarkModalShellFields& fields() const { return fields_; }
    // Redraws the shell with new values (the content and footer views stay).
    void setFields(const VellomarkModalShellFields& fields);
    void setOnClose(std::function<void()> onClose);

    QWidget* content() const { return content_; }
    QWidget* footer() const { return footer_; }

    // The card inside the outer margin, in the shell's coordinates.
    QRect cardRect() const;
    // The parts, for callers that need to reach them (focus, tests).
    QWidget* header() const;
    QWidget* contentArea() const { return contentArea_; }
    QWidget* footerBand() const { return footerBand_; }
    QWidget* headerMark() const;
    ui::TextLabel* titleView() const;
    QWidget* badgeView() const;
    ui::TextLabel* subtitleView() const;
    // Null while the chrome policy shows no close button.
    QAbstractButton* closeButton() const;
    // Null while there is no source text to show.
    VellomarkSourceExcerpt* sourceExcerpt() const;
    // Null while content scrolling is off.
    QScrollArea* scrollArea() const;
    // The two 1-point dividers, in the shell's coordinates.
    std::array<QRect, 2> dividerRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The card's surface with its two shadows, drawn beneath the card's parts, for a shell of
    // `shellSize` at `devicePixelRatio`: an image of the whole shell.
    static QImage cardLayerImage(const VellomarkModalShellLayout& layout, QSize shellSize,
                                 qreal devicePixelRatio);
    // The same layer as the shell keeps and draws it. Along the middle of each side it is the
    // same all the way, so a large shell at a whole device pixel ratio keeps the layer of a
    // small card with the same corners and shadows, whose middle row and column stretch to
    // its size; a shell too small for that keeps the whole image.
    static ui::NinePatch cardLayer(const VellomarkModalShellLayout& layout, QSize shellSize,
                                   qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Header;
    void apply();
    void buildContentArea();
    const ui::NinePatch& cachedCardLayer(qreal devicePixelRatio) const;

    VellomarkModalShellFields fields_;
    std::function<void()> onClose_;
    QPointer<QWidget> content_;
    QPointer<QWidget> footer_;
    QWidget* card_ = nullptr;
    Header* header_ = nullptr;
    QWidget* dividers_[2] = {nullptr, nullptr};
    QWidget* contentArea_ = nullptr;
    QWidget* contentStack_ = nullptr;
    VellomarkSourceExcerpt* sourceExcerpt_ = nullptr;
    QWidget* footerBand_ = nullptr;
    QWidget* outline_ = nullptr;
    std::optional<bool> builtScrolling_;
    // What the cached card layer was drawn for: the size of the shell it was drawn at (a
    // smaller one when it stretches), the ratio and the metrics.
    struct LayerKey {
        QSize size;
        qreal devicePixelRatio = 1;
        VellomarkModalShellLayout layout;

        bool operator==(const LayerKey&) const = default;
    };
    mutable ui::NinePatch layerCache_;
    mutable std::optional<LayerKey> layerKey_;
};

} // namespace vellomark
