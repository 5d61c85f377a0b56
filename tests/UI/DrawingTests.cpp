#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/NinePatch.h"
#include "UI/PixelPlaneMark.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"
#include "UI/SymbolShapes.h"
#include "UI/Symbols.h"
#include "UI/VellomarkModalShell.h"
#include "UI/VellomarkUi.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace vellomark::ui;

namespace {

// Symbols the views name.
const char* const kViewSymbols[] = {
    "airplane",
    "arrow.clockwise",
    "arrow.down.to.line.compact",
    "arrow.left.arrow.right",
    "arrow.right",
    "arrow.triangle.merge",
    "arrow.up.forward.app",
    "arrow.uturn.backward",
    "arrow.uturn.forward",
    "bell",
    "bell.slash.fill",
    "calendar",
    "calendar.badge.clock",
    "checklist",
    "checkmark",
    "checkmark.circle",
    "checkmark.circle.fill",
    "checkmark.shield",
    "checkmark.square.fill",
    "chevron.down",
    "chevron.right",
    "chevron.up",
    "circle.fill",
    "clock",
    "clock.arrow.circlepath",
    "doc.on.clipboard",
    "doc.on.doc",
    "doc.text",
    "exclamationmark",
    "exclamationmark.bubble",
    "exclamationmark.circle",
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "externaldrive",
    "flag.fill",
    "gearshape",
    "hand.raised",
    "hourglass",
    "info.circle",
    "keyboard",
    "keyboard.badge.ellipsis",
    "list.bullet",
    "lock",
    "lock.open",
    "lock.shield",
    "magnifyingglass",
    "minus",
    "moon.zzz",
    "note.text.badge.plus",
    "paperplane",
    "paperplane.fill",
    "pencil",
    "person.2",
    "person.2.badge.gearshape",
    "person.2.wave.2",
    "person.crop.circle.badge.plus",
    "person.text.rectangle",
    "plus",
    "questionmark.circle",
    "shield",
    "sidebar.left",
    "slider.horizontal.3",
    "sparkles",
    "square",
    "square.and.pencil",
    "stethoscope",
    "sun.horizon",
    "sun.max",
    "terminal",
    "text.badge.xmark",
    "text.quote",
    "text.viewfinder",
    "trash",
    "viewfinder",
    "xmark",
};

int coverage(const QImage& image)
{
    int sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qAlpha(image.pixel(x, y));
        }
    }
    return sum;
}

// The largest difference of one channel between two images of the same size, outside
// `skipped` (in points), and the first pixel where it occurs.
struct ChannelDifference {
    int largest = 0;
    QPoint at;
};

ChannelDifference channelDifference(const QImage& a, const QImage& b, const QRect& skipped = QRect())
{
    ChannelDifference difference;
    const qreal ratio = a.devicePixelRatio();
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (skipped.contains(QPoint(static_cast<int>(x / ratio), static_cast<int>(y / ratio)))) {
                continue;
            }
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int largest = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (largest > difference.largest) {
                difference = {largest, QPoint(x, y)};
            }
        }
    }
    return difference;
}

// Checks a kept layer against the whole one it stands for: it keeps less when it is to
// stretch (else it is the whole one), and drawn over `target` it matches it to a unit.
void expectKeptLayerDrawsAsWhole(const NinePatch& kept, const QImage& whole, QSize target, bool stretches)
{
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept.image().devicePixelRatio(), whole.devicePixelRatio());
    if (stretches) {
        EXPECT_LT(kept.image().sizeInBytes() * 2, whole.sizeInBytes());
    } else {
        EXPECT_EQ(kept.image(), whole);
    }
    QImage drawn(whole.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(whole.devicePixelRatio());
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        // A painter that smooths scaled images must not blend the stretched parts either.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        kept.draw(painter, QRect(QPoint(0, 0), target));
    }
    const ChannelDifference difference = channelDifference(drawn, whole);
    EXPECT_LE(difference.largest, 1) << "at " << difference.at.x() << "," << difference.at.y();
}

// A modal with its shadows inside a 24-point margin, and the first-run guide's modal without
// a margin and with a wide, low key shadow.
vellomark::VellomarkModalShellLayout floatingModalLayout()
{
    return {20, 18, 30, 14, 5,  23,   14,    38, 32, 14,    0.035, 30,
            22, 20, 18, 24, 24, 0.22, 0.018, 5,  1,  0.036, 18,    7};
}

vellomark::VellomarkModalShellLayout guideModalLayout()
{
    return {28, 24, 30, 16, 7, 25,    15,   44, 34, 15,   0.045, 30,
            26, 24, 20, 24, 0, 0.085, 0.13, 34, 18, 0.05, 18,    8};
}

} // namespace

TEST(SymbolsTest, EveryNamedSymbolIsBundledAndDraws)
{
    const QStringList bundled = symbolNames();
    for (const char* name : kViewSymbols) {
        const QString symbol = QString::fromLatin1(name);
        EXPECT_TRUE(bundled.contains(symbol)) << name;
        const QImage image = symbolImage(symbol, 22, Qt::black);
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), QSize(22, 22)) << name;
        EXPECT_GT(coverage(image), 255 * 10) << name;
    }
}

TEST(SymbolsTest, TintColoursEveryDrawnPixel)
{
    const QColor tint(46, 107, 255);
    const QImage image =
        symbolImage(QStringLiteral("checkmark.circle.fill"), 30, tint, FontWeight::regular, 2.0);
    ASSERT_EQ(image.size(), QSize(60, 60));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 255) {
                ASSERT_EQ(qRed(p), tint.red());
                ASSERT_EQ(qGreen(p), tint.green());
                ASSERT_EQ(qBlue(p), tint.blue());
            }
        }
    }
}

TEST(SymbolsTest, HeavierWeightsDrawThickerStrokes)
{
    const int regular = coverage(symbolImage(QStringLiteral("xmark"), 22, Qt::black, FontWeight::regular));
    const int bold = coverage(symbolImage(QStringLiteral("xmark"), 22, Qt::black, FontWeight::bold));
    EXPECT_GT(bold, regular * 11 / 10);
}

// A shape made ahead on a worker thread is the one made where it is drawn, whether it is
// asked for while still being made or after; asking twice makes nothing twice.
TEST(SymbolsTest, ShapesMadeAheadMatchShapesMadeOnDemand)
{
    struct Case {
        const char* name;
        qreal size;
        FontWeight weight;
        qreal devicePixelRatio;
    };
    const Case cases[] = {
        {"square", 16, FontWeight::semibold, 1.0},
        {"checkmark.square.fill", 16, FontWeight::semibold, 1.0},
        {"xmark", 22, FontWeight::heavy, 2.0},
        {"flag.fill", 12, FontWeight::semibold, 1.5},
        {"square.and.pencil", 10, FontWeight::bold, 1},
        {"airplane", 14, FontWeight::regular, 1.0},
    };
    SymbolShapes ahead;
    SymbolShapes onDemand;
    for (const Case& c : cases) {
        ahead.prepare(QString::fromLatin1(c.name), c.size, c.weight, c.devicePixelRatio);
        ahead.prepare(QString::fromLatin1(c.name), c.size, c.weight, c.devicePixelRatio);
    }
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QImage made = ahead.shape(name, c.size, c.weight, c.devicePixelRatio);
        ASSERT_FALSE(made.isNull()) << c.name;
        EXPECT_EQ(made.width(), static_cast<int>(std::ceil(c.size * c.devicePixelRatio))) << c.name;
        EXPECT_GT(coverage(made), 0) << c.name;
        EXPECT_EQ(made, onDemand.shape(name, c.size, c.weight, c.devicePixelRatio)) << c.name;
        EXPECT_EQ(made, ahead.shape(name, c.size, c.weight, c.devicePixelRatio)) << c.name;
    }
    for (const QString& name :
         {QString(), QStringLiteral("no.such.symbol"), QStringLiteral("../icons/x-lg")}) {
        ahead.prepare(name, 16, FontWeight::regular, 1.0);
        EXPECT_TRUE(ahead.shape(name, 16, FontWeight::regular, 1.0).isNull());
    }
    for (const qreal size : {0.0, -3.0, std::nan("")}) {
        ahead.prepare(QStringLiteral("xmark"), size, FontWeight::regular, 1.0);
        EXPECT_TRUE(ahead.shape(QStringLiteral("xmark"), size, FontWeight::regular, 1.0).isNull());
    }
}

TEST(SymbolsTest, UnknownEmptyOrOddNamesDrawNothing)
{
    for (const QString& name : {QString(), QStringLiteral("no.such.symbol"), QStringLiteral("../icons/x-lg"),
                                QStringLiteral("icons/x-lg")}) {
        EXPECT_FALSE(hasSymbol(name)) << name.toStdString();
        EXPECT_TRUE(symbolImage(name, 16, Qt::black).isNull());
        QImage canvas(20, 20, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paintSymbol(painter, canvas.rect(), name, 16, Qt::black);
        painter.end();
        EXPECT_EQ(coverage(canvas), 0);
    }
    EXPECT_TRUE(symbolImage(QStringLiteral("xmark"), 0, Qt::black).isNull());
    EXPECT_TRUE(symbolImage(QStringLiteral("xmark"), -3, Qt::black).isNull());
}

TEST(ShapesTest, ContinuousCornersStayInsideTheRectAndFallBackWhenTooSmall)
{
    const QRectF rect(10, 10, 200, 120);
    const QPainterPath continuous = continuousRoundedRect(rect, 22);
    const QPainterPath circular = circularRoundedRect(rect, 22);
    EXPECT_NEAR(continuous.boundingRect().left(), rect.left(), 1e-6);
    EXPECT_NEAR(continuous.boundingRect().bottom(), rect.bottom(), 1e-6);
    EXPECT_TRUE(continuous.contains(rect.center()));
    EXPECT_FALSE(continuous.contains(rect.topLeft() + QPointF(1, 1)));
    // The continuous corner starts curving earlier (about 1.53 radii from the corner), so it
    // covers less of the corner square than a circular one, and never more.
    int continuousCount = 0;
    int circularCount = 0;
    for (int y = 0; y < 34; ++y) {
        for (int x = 0; x < 34; ++x) {
            const QPointF p(rect.left() + x + 0.5, rect.top() + y + 0.5);
            continuousCount += continuous.contains(p) ? 1 : 0;
            circularCount += circular.contains(p) ? 1 : 0;
            if (continuous.contains(p)) {
                EXPECT_TRUE(circular.contains(p) || x > 20 || y > 20);
            }
        }
    }
    EXPECT_LT(continuousCount, circularCount);
    // Too small for the continuous curve: a circular corner of at most half the side.
    const QRectF small(0, 0, 5, 36);
    EXPECT_EQ(continuousRoundedRect(small, 3).boundingRect(), small);
    EXPECT_TRUE(continuousRoundedRect(QRectF(), 10).isEmpty());
    EXPECT_EQ(continuousRoundedRect(rect, 0).boundingRect(), rect);
}

TEST(ShadowsTest, BlurSpreadsButKeepsTheAmountOfShadow)
{
    QImage alpha(80, 80, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.fillRect(QRect(30, 30, 20, 20), Qt::black);
    }
    const int before = [&] {
        int s = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80; ++x) {
                s += alpha.constScanLine(y)[x];
            }
        }
        return s;
    }();
    gaussianBlurAlpha(alpha, 4);
    int after = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            after += alpha.constScanLine(y)[x];
        }
    }
    EXPECT_NEAR(after, before, before * 0.02);
    EXPECT_GT(alpha.constScanLine(40)[25], 0);                           // spread out
    EXPECT_LT(alpha.constScanLine(40)[40], 255);                         // centre eased
    EXPECT_EQ(alpha.constScanLine(40)[25], alpha.constScanLine(40)[54]); // symmetric
    EXPECT_EQ(shadowSigma(18), 9);
}

TEST(ShadowsTest, ShadowLiesUnderTheLayerAndFollowsTheOffset)
{
    QImage layer(100, 100, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.fillRect(QRect(30, 30, 40, 40), Qt::white);
    }
    const QImage shadowed = withShadow(layer, {QColor(0, 0, 0, 128), 8, QPointF(0, 10)});
    EXPECT_EQ(shadowed.pixel(50, 50), layer.pixel(50, 50));                    // the layer stays on top
    EXPECT_GT(qAlpha(shadowed.pixel(50, 75)), qAlpha(shadowed.pixel(50, 25))); // offset downwards
    EXPECT_EQ(qAlpha(shadowed.pixel(2, 2)), 0);
    EXPECT_EQ(withShadow(layer, {Qt::transparent, 8, {}}), layer); // an invisible shadow changes nothing
}

TEST(ModalCardLayerTest, KeptLayerDrawsAsTheWholeLayer)
{
    using vellomark::VellomarkModalShell;
    using vellomark::VellomarkModalShellLayout;
    // Small corners under wide, dark shadows: a layer cut too close to its corners or to the
    // shadows' reach differs by far more than a unit.
    VellomarkModalShellLayout dark = floatingModalLayout();
    dark.cornerRadius = 4;
    dark.outerRenderInset = 40;
    dark.ambientShadowOpacity = 0.5;
    dark.ambientShadowRadius = 20;
    dark.ambientShadowY = 16;
    dark.keyShadowOpacity = 0.8;
    dark.keyShadowRadius = 4;
    dark.keyShadowY = 40;
    struct Case {
        const char* name;
        VellomarkModalShellLayout layout;
        QSize shell;
        qreal ratio;
        bool stretches;
    };
    const Case cases[] = {
        {"first-run guide", guideModalLayout(), {720, 560}, 1, true},
        {"first-run guide at 2x", guideModalLayout(), {720, 560}, 2, true},
        {"margin, odd size", floatingModalLayout(), {611, 433}, 1, true},
        {"margin, odd size at 2x", floatingModalLayout(), {611, 433}, 2, true},
        {"dark shadows", dark, {530, 417}, 1, true},
        {"dark shadows at 2x", dark, {530, 417}, 2, true},
        {"large sheet", VellomarkModalShellLayout::largeSheet(), {640, 420}, 1, true},
        {"too small both ways", floatingModalLayout(), {200, 150}, 1, false},
        {"wide but low", guideModalLayout(), {720, 140}, 2, false},
        {"fractional ratio", floatingModalLayout(), {611, 433}, 1.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage whole = VellomarkModalShell::cardLayerImage(c.layout, c.shell, c.ratio);
        EXPECT_EQ(whole.devicePixelRatio(), c.ratio);
        expectKeptLayerDrawsAsWhole(VellomarkModalShell::cardLayer(c.layout, c.shell, c.ratio), whole,
                                    c.shell, c.stretches);
    }
}

TEST(ShadowsTest, RoundedRectShadowPatchDrawsAsTheWholeShadow)
{
    // The Today card's resting and hovered shadows (its lift folded into the offset, a
    // fraction of a point in between; the hovered one too wide for the card's height to
    // stretch down), wide and dark ones under small corners, sides too short to stretch, and
    // the cases drawn whole.
    const QColor accent(60, 90, 230);
    struct Case {
        const char* name;
        QSize size;
        qreal corner;
        ShadowSpec shadow;
        int margin;
        qreal ratio;
        bool stretches;
    };
    const Case cases[] = {
        {"card at rest", {820, 86}, 8, {withOpacity(accent, 0.06), 10, {0, 4}}, 30, 1, true},
        {"card at rest at 2x", {820, 86}, 8, {withOpacity(accent, 0.06), 10, {0, 4}}, 30, 2, true},
        {"card hovered", {820, 86}, 8, {withOpacity(accent, 0.14), 18, {0, 7}}, 30, 1, true},
        {"card half hovered at 2x", {611, 86}, 8, {withOpacity(accent, 0.1), 14, {0, 5.37}}, 30, 2, true},
        {"dark, small corners", {433, 301}, 3, {QColor(0, 0, 0, 220), 24, {-6, 19}}, 44, 1, true},
        {"dark, small corners at 3x", {433, 301}, 3, {QColor(0, 0, 0, 220), 24, {-6, 19}}, 44, 3, true},
        {"low: stretched across only", {820, 40}, 8, {withOpacity(accent, 0.14), 18, {0, 7}}, 30, 1, true},
        {"narrow: stretched down only at 2x",
         {50, 300},
         8,
         {withOpacity(accent, 0.14), 18, {0, 7}},
         30,
         2,
         true},
        {"too small both ways", {60, 40}, 8, {withOpacity(accent, 0.14), 18, {0, 7}}, 30, 1, false},
        {"fractional ratio", {820, 86}, 8, {withOpacity(accent, 0.06), 10, {0, 4}}, 30, 1.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage whole = roundedRectShadowImage(c.size, c.corner, c.shadow, c.margin, c.ratio);
        EXPECT_EQ(whole.devicePixelRatio(), c.ratio);
        expectKeptLayerDrawsAsWhole(roundedRectShadow(c.size, c.corner, c.shadow, c.margin, c.ratio), whole,
                                    c.size.grownBy(QMargins(c.margin, c.margin, c.margin, c.margin)),
                                    c.stretches);
        // There is shadow to compare: the whole layer is not clear under the lower edge.
        EXPECT_GT(
            qAlpha(whole.pixel(whole.width() / 2, whole.height() / 2 + int(c.size.height() * c.ratio / 2))),
            0);
    }
}

TEST(ShadowsTest, CapsuleShadowPatchDrawsAsTheWholeShadow)
{
    // Capture buttons as wide as the Today page's with its hot key, at 1x and 2x, a standing
    // capsule, one too short to stretch, and a fractional ratio (drawn whole).
    const ShadowSpec capture{withOpacity(QColor(60, 90, 230), 0.28), 14, {0, 8}};
    struct Case {
        const char* name;
        QSize size;
        qreal ratio;
        bool stretches;
    };
    const Case cases[] = {
        {"capture button", {360, 42}, 1, true},
        {"capture button at 2x", {420, 42}, 2, true},
        {"standing", {42, 400}, 1, true},
        {"too short", {60, 42}, 1, false},
        {"fractional ratio", {210, 42}, 1.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage whole = capsuleShadowImage(c.size, capture, 28, c.ratio);
        expectKeptLayerDrawsAsWhole(capsuleShadow(c.size, capture, 28, c.ratio), whole,
                                    c.size.grownBy(QMargins(28, 28, 28, 28)), c.stretches);
        EXPECT_GT(
            qAlpha(whole.pixel(whole.width() / 2, whole.height() / 2 + int(c.size.height() * c.ratio / 2))),
            0);
    }
}

TEST(ModalCardLayerTest, ShellDrawsItsShadowsAsTheWholeLayerAtEverySize)
{
    using namespace vellomark;
    const VellomarkModalShellFields fields{QStringLiteral("Quiet hours"),
                                           std::nullopt,
                                           std::nullopt,
                                           std::nullopt,
                                           VellomarkModalHeaderBadgeStyle::accent,
                                           std::nullopt,
                                           std::nullopt,
                                           560,
                                           400,
                                           {true},
                                           true,
                                           false,
                                           floatingModalLayout()};
    VellomarkModalShell shell(
        fields, [] {}, nullptr, nullptr);
    // Just large enough to stretch the small layer, larger, smaller than the small layer's
    // card, then large again: the kept layer follows. (Rendered offscreen, the shell draws at
    // its screen's ratio of 1 whatever the image's; the table above covers a ratio of 2.)
    const QSize smallest = VellomarkModalShell::cardLayer(fields.layout, QSize(608, 448), 1).image().size();
    for (const QSize size : {smallest, QSize(608, 448), QSize(180, 448), QSize(560, 300)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        shell.resize(size);
        ASSERT_EQ(shell.size(), size);
        const QImage image = vellomark::test::renderWidget(shell);
        // The outer margin, beside the card and its hairline, shows only the layer.
        const ChannelDifference difference =
            channelDifference(image, VellomarkModalShell::cardLayerImage(fields.layout, size, 1),
                              shell.cardRect().adjusted(-2, -2, 2, 2));
        EXPECT_LE(difference.largest, 1) << "at " << difference.at.x() << "," << difference.at.y();
        EXPECT_GT(qAlpha(image.pixel(size.width() / 2, size.height() - 12)), 0);
    }
}

TEST(DecorationUnderlayTest, FollowsItsTargetOnTheNearestSurface)
{
    QWidget window;
    window.resize(400, 300);
    auto* surface = new QWidget(&window);
    surface->setGeometry(0, 0, 400, 300);
    DecorationUnderlay::markAsDecorationSurface(surface);
    auto* container = new QWidget(surface);
    container->setGeometry(50, 40, 200, 100);
    auto* target = new QWidget(container);
    target->setGeometry(10, 20, 80, 30);
    auto* underlay = new DecorationUnderlay(target, 12, [](QPainter&, const QRectF&) {});
    window.show();
    QApplication::processEvents();

    EXPECT_EQ(underlay->surface(), surface);
    EXPECT_EQ(underlay->geometry(), QRect(60 - 12, 60 - 12, 80 + 24, 30 + 24));
    EXPECT_TRUE(underlay->isVisible());
    // Stacked just below the branch that holds the target.
    const QObjectList children = surface->children();
    EXPECT_EQ(children.indexOf(underlay) + 1, children.indexOf(container));

    container->move(70, 40); // an ancestor moves, the target does not
    EXPECT_EQ(underlay->geometry().topLeft(), QPoint(80 - 12, 60 - 12));
    target->hide();
    EXPECT_FALSE(underlay->isVisible());
    target->show();
    EXPECT_TRUE(underlay->isVisible());

    QPointer<DecorationUnderlay> guard(underlay);
    delete target;
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(DecorationUnderlayTest, StaysHiddenForATargetHiddenBeforeItsWindowWasShown)
{
    QWidget window;
    window.resize(300, 200);
    auto* target = new QWidget(&window);
    target->setGeometry(10, 10, 80, 30);
    auto* underlay = new DecorationUnderlay(target, 0, [](QPainter&, const QRectF&) {});
    target->hide();
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(underlay->isVisible());
    target->show();
    EXPECT_TRUE(underlay->isVisible());
}

TEST(DecorationUnderlayTest, InsideAScrollAreaDrawsOnTheScrolledView)
{
    QScrollArea area;
    auto* page = new QWidget();
    page->resize(300, 600);
    auto* target = new QWidget(page);
    target->setGeometry(20, 20, 100, 40);
    area.setWidget(page);
    area.resize(320, 200);
    auto* underlay = new DecorationUnderlay(target, 8, [](QPainter&, const QRectF&) {});
    area.show();
    QApplication::processEvents();
    EXPECT_EQ(underlay->surface(), page);
}

// A new window's decorations are drawn once off the screen while the window waits to be shown
// (what their painters keep is then ready for the first frame), where the first frame draws
// them, and never again that way once they have been painted.
TEST(DecorationUnderlayTest, DrawsOnceAheadOfItsFirstFrameWhereThatFrameDrawsIt)
{
    struct Call {
        bool onScreen;
        QRectF target;
        qreal dpr;
    };
    QList<Call> calls;
    QWidget window;
    window.resize(300, 200);
    auto* target = new QWidget(&window);
    target->setGeometry(30, 40, 80, 30);
    new DecorationUnderlay(target, 10, [&calls](QPainter& painter, const QRectF& rect) {
        calls.append(
            {painter.device()->devType() != QInternal::Image, rect, painter.device()->devicePixelRatioF()});
    });
    window.show();
    ASSERT_TRUE(vellomark::test::waitUntil([&] {
        return std::any_of(calls.cbegin(), calls.cend(), [](const Call& call) { return call.onScreen; });
    }));
    const qsizetype ahead =
        std::count_if(calls.cbegin(), calls.cend(), [](const Call& call) { return !call.onScreen; });
    EXPECT_LE(ahead, 1);
    const Call& onScreen =
        *std::find_if(calls.cbegin(), calls.cend(), [](const Call& call) { return call.onScreen; });
    if (ahead == 1) {
        EXPECT_FALSE(calls.front().onScreen) << "ahead of the frame, not after it";
        EXPECT_EQ(calls.front().target, onScreen.target);
        EXPECT_EQ(calls.front().dpr, onScreen.dpr);
    }
    EXPECT_EQ(onScreen.target, QRectF(10, 10, 80, 30));

    target->hide();
    target->show();
    QApplication::processEvents();
    EXPECT_EQ(std::count_if(calls.cbegin(), calls.cend(), [](const Call& call) { return !call.onScreen; }),
              ahead);
}

// A fading aeroplane fades as one picture: where its blocks lie on each other only the top
// one shows, at the aeroplane's opacity, at any scale and rotation of the painter.
TEST(PixelPlaneMarkTest, FadesAsOneFlattenedPicture)
{
    const QColor cream = QColor::fromRgbF(0.98f, 0.98f, 0.95f);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image(QSize(92, 54) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setOpacity(0.5);
            vellomark::PixelPlaneMark::paintFallback(painter, QRectF(0, 0, 92, 54), Qt::blue, false, 0);
        }
        // The cream body over the black outline at grid unit (40, 36): half cream, half white.
        const QColor body = image.pixelColor(QPoint(40, 36) * ratio + QPoint(1, 1));
        EXPECT_NEAR(body.red(), (cream.red() + 255) / 2, 3);
        EXPECT_NEAR(body.blue(), (cream.blue() + 255) / 2, 3);
        // The outline alone, at half opacity.
        const QColor outline = image.pixelColor(QPoint(64, 25) * ratio);
        EXPECT_NEAR(outline.red(), 128, 3);
    }

    // The same through the mark, rotated in a larger frame as the flight draws it.
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QImage opaque = image;
    const vellomark::PixelPlaneMark mark(Qt::blue, true, vellomark::PixelPlaneMarkVariant::Flight);
    for (QImage* target : {&image, &opaque}) {
        QPainter painter(target);
        painter.translate(100, 60);
        painter.rotate(-2);
        painter.setOpacity(target == &image ? 0.5 : 1.0);
        mark.paint(painter, QRectF(-92, -54, 184, 108), 0);
    }
    // Every pixel is the opaque drawing at half strength over white.
    int differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor faded = image.pixelColor(x, y);
            const QColor full = opaque.pixelColor(x, y);
            differing += std::abs(faded.red() - (full.red() + 255) / 2) > 4 ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
}
