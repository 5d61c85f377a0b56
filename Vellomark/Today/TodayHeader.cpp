/*
 * Builds the Today page's top band, keeps its texts in step with the language, and moves the
 * controls under the titles when the width is too small for both. State comes in through the
 * setters, which store it before showing it, so a language change can rebuild the texts from the
 * stored counts, sort mode and key tokens. User actions go out through the callbacks, and setting
 * the sort mode from code does not trigger one. Text that affects width must be set before the
 * placement is worked out, because placement measures the labels and controls as they are at that
 * moment.
 */
#include "Today/TodayHeader.h"

#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/PopupButtonAccessibility.h"
#include "UI/PopupButtonKeyboard.h"
#include "UI/PopupStyles.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"
#include "UI/SymbolButton.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkTheme.h"
#include "UI/WheelScrollsPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vellomark {

namespace {

constexpr int kCaptureMinWidth = 210;
constexpr int kCaptureHeight = 42;
constexpr int kCapturePadding = 18;
constexpr qreal kCaptureShadowRadius = 14;
// How far past the button its shadow reaches.
constexpr int kCaptureShadowOverflow = 28;
constexpr int kSortMenuWidth = 118;

// The keycaps in the capture button (white on the accent).
constexpr qreal kChordSpacing = 4;
constexpr qreal kSeparatorSize = 11;
constexpr qreal kKeySymbolSize = 12;
constexpr qreal kKeyLabelSize = 11;
constexpr qreal kKeyPadding = 7;
constexpr qreal kKeyHeight = 24;
constexpr qreal kKeyInnerSpacing = 4;
constexpr qreal kKeyRadius = 7;

} // namespace

// The capture hot key as keycaps joined by "+", in the header's prominent style.
class TodayHeader::KeyChord : public QWidget {
public:
    // Mouse events pass through the keycaps, so a click on them reaches the capture button
    // underneath.
    explicit KeyChord(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    // The tokens are stored first because both the spoken name and the size are worked out from
    // them. The fixed size makes the button's row give the keycaps exactly the room they need, and
    // the explicit repaint covers a new chord that happens to be as wide as the old one.
    void setTokens(QList<ShortcutKeyToken> tokens, AppLanguage language)
    {
        tokens_ = std::move(tokens);
        setAccessibleName(spokenShortcut(tokens_, language));
        setFixedSize(sizeHint());
        update();
    }

    // Adds up the key widths with a "+" between neighbours but none after the last. Keys of 30 and
    // 40 with a "+" 7 wide give 30 + 4 + 7 + 4 + 40 = 85. An empty list gives width 0 at the usual
    // height of 24.
    QSize sizeHint() const override
    {
        qreal width = 0;
        for (qsizetype i = 0; i < tokens_.size(); ++i) {
            width += keyWidth(tokens_[i]);
            if (i + 1 < tokens_.size()) {
                width +=
                    2 * kChordSpacing + QFontMetricsF(separatorFont()).horizontalAdvance(QStringLiteral("+"));
            }
        }
        return {static_cast<int>(std::ceil(width)), static_cast<int>(kKeyHeight)};
    }

protected:
    // Walks the tokens from left to right with the same widths and gaps as sizeHint. The two must
    // change together, or the last key is cut off or leaves a gap.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal top = (height() - kKeyHeight) / 2;
        qreal x = 0;
        const QColor text = ui::whiteAt(0.92);
        for (qsizetype i = 0; i < tokens_.size(); ++i) {
            const ShortcutKeyToken& token = tokens_[i];
            const QRectF key(x, top, keyWidth(token), kKeyHeight);
            // The outline is one pixel wide and centred on its path, so the shape is drawn in by
            // half a pixel to keep the whole line inside the key's rectangle.
            const QPainterPath shape =
                ui::continuousRoundedRect(key.adjusted(0.5, 0.5, -0.5, -0.5), kKeyRadius);
            painter.fillPath(shape, ui::whiteAt(0.18));
            painter.setPen(QPen(ui::whiteAt(0.22), 1));
            painter.drawPath(shape);
            qreal left = key.left() + kKeyPadding;
            painter.setPen(text);
            if (token.symbol) {
                painter.setFont(symbolFont());
                const qreal w = QFontMetricsF(symbolFont()).horizontalAdvance(*token.symbol);
                // The extra pixel of width keeps a symbol whose measured width is fractional from
                // being clipped at its right edge.
                painter.drawText(QRectF(left, key.top(), w + 1, key.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, *token.symbol);
                left += w + kKeyInnerSpacing;
            }
            painter.setFont(labelFont());
            painter.drawText(QRectF(left, key.top(), key.right() - left, key.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, token.label);
            // For a QRectF, right() is the true edge, x plus width, without the off-by-one of
            // QRect, so the next piece starts exactly where this key ends.
            x = key.right();
            if (i + 1 < tokens_.size()) {
                const qreal plus = QFontMetricsF(separatorFont()).horizontalAdvance(QStringLiteral("+"));
                painter.setFont(separatorFont());
                painter.setPen(ui::whiteAt(0.7));
                painter.drawText(QRectF(x + kChordSpacing, 0, plus + 1, height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+"));
                x += 2 * kChordSpacing + plus;
            }
        }
    }

private:
    static QFont separatorFont()
    {
        return ui::systemFont(kSeparatorSize, ui::FontWeight::bold, ui::FontDesign::rounded);
    }
    static QFont symbolFont()
    {
        return ui::systemFont(kKeySymbolSize, ui::FontWeight::black, ui::FontDesign::rounded);
    }
    static QFont labelFont()
    {
        return ui::systemFont(kKeyLabelSize, ui::FontWeight::bold, ui::FontDesign::rounded);
    }

    // Padding on both sides plus the label, and for a key with a symbol its width and the gap
    // after it. A label of 20.3 with a symbol of 12 gives 14 + 20.3 + 12 + 4 = 50.3, rounded up to
    // 51 so that the text is never short of room.
    static qreal keyWidth(const ShortcutKeyToken& token)
    {
        qreal width = 2 * kKeyPadding + QFontMetricsF(labelFont()).horizontalAdvance(token.label);
        if (token.symbol) {
            width += QFontMetricsF(symbolFont()).horizontalAdvance(*token.symbol) + kKeyInnerSpacing;
        }
        return std::ceil(width);
    }

    QList<ShortcutKeyToken> tokens_;
};

// The accent capsule that starts a capture: the viewfinder, "Frame Capture" and the keycaps.
class TodayHeader::CaptureButton : public QAbstractButton {
public:
    // The size policy is fixed, so the row gives the button exactly its sizeHint. A change in the
    // keycaps therefore reaches the screen only once the layout is told to ask for that hint
    // again, as setHotKey does.
    CaptureButton(ui::LanguageSource& language, QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(kCaptureMinWidth, kCaptureHeight);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        ui::makeKeyboardButton(this, ui::RingShape::capsule());
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kCapturePadding, 0, kCapturePadding, 0);
        row->setSpacing(10);
        auto* mark = new ui::SymbolView(QStringLiteral("viewfinder"), 15, Qt::white, ui::FontWeight::bold,
                                        QSize(16, 16), this);
        // The mark, the label and the keycaps all let the mouse through; otherwise a press on one
        // of them would not reach the button itself.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        label_ = new ui::TextLabel(ui::systemFont(14, ui::FontWeight::bold), Qt::white, 1, this);
        label_->setText([](const AppCopy& copy) { return copy.pick("Frame Capture", "框选捕获"); }, language);
        ui::setAccessibleText(
            this, [](const AppCopy& copy) { return copy.pick("Frame Capture", "框选捕获"); }, {}, language);
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        chord_ = new KeyChord(this);
        // Equal stretches at both ends keep the contents centred when the minimum width leaves
        // room to spare.
        row->addStretch(1);
        row->addWidget(mark, 0, Qt::AlignVCenter);
        row->addWidget(label_, 0, Qt::AlignVCenter);
        row->addWidget(chord_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        new ui::DecorationUnderlay(this, kCaptureShadowOverflow, [](QPainter& painter, const QRectF& target) {
            // Blurred once per size (and pixel ratio), not on every repaint of the button.
            struct Blurred {
                QSize size;
                qreal dpr = 0;
                ui::NinePatch layer;
            };
            // One entry shared by all capture buttons: another size or pixel ratio replaces it. It
            // starts with an invalid size and a ratio of 0, so the first paint always fills it.
            static Blurred last;
            const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
            const QRect button = target.toAlignedRect();
            if (last.size != button.size() || last.dpr != dpr) {
                last = {button.size(), dpr,
                        ui::capsuleShadow(
                            button.size(),
                            {ui::withOpacity(VellomarkTheme::accent(), 0.28), kCaptureShadowRadius, {0, 8}},
                            kCaptureShadowOverflow, dpr)};
            }
            // The layer is drawn into the button's rectangle grown by the overflow on each side,
            // the same margin it was blurred with: a button of 210 by 42 has a layer of 266 by 98.
            last.layer.draw(painter, button.adjusted(-kCaptureShadowOverflow, -kCaptureShadowOverflow,
                                                     kCaptureShadowOverflow, kCaptureShadowOverflow));
        });
    }

    KeyChord* chord() const { return chord_; }
    // The row's own hint already includes the side padding and the gaps. Contents of 180 give the
    // minimum of 210, while contents of 250 widen the button to 250; the height stays at 42 either
    // way.
    QSize sizeHint() const override
    {
        const QSize content = layout()->sizeHint();
        return {std::max(kCaptureMinWidth, content.width()), kCaptureHeight};
    }

protected:
    // Paints only the capsule, slightly darker while pressed. The symbol, label and keycaps are
    // child widgets and paint themselves on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::capsule(QRectF(rect())),
                         isDown() ? VellomarkTheme::accent().darker(110) : VellomarkTheme::accent());
    }

private:
    ui::TextLabel* label_ = nullptr;
    KeyChord* chord_ = nullptr;
};

namespace {

// The borderless demo flight button: the aeroplane and "Demo Flight" in the secondary text colour.
class DemoFlightButton : public QAbstractButton {
    // Shared by the preparation in the constructor and the drawing in paintEvent, so that both ask
    // for the same symbol at the same size and weight.
    static inline const QString kSymbol = QStringLiteral("airplane");
    static constexpr qreal kSymbolSize = 14;
    static constexpr ui::FontWeight kSymbolWeight = ui::FontWeight::semibold;

public:
    DemoFlightButton(ui::LanguageSource& language, QWidget* parent)
        : QAbstractButton(parent), language_(language)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(20);
        ui::makeKeyboardButton(this, ui::RingShape::roundedRect(4));
        ui::setAccessibleText(
            this, [](const AppCopy& copy) { return copy.pick("Demo Flight", "演示飞行"); }, {}, language_);
        // The title's width depends on the language, so the layout has to ask for the size again
        // as well as repaint. The button keeps only a reference to the language source, which must
        // outlive it.
        connect(&language_, &ui::LanguageSource::languageChanged, this, [this] {
            updateGeometry();
            update();
        });
        ui::prepareSymbol(kSymbol, kSymbolSize, kSymbolWeight);
    }

    QString title() const { return language_.copy().pick("Demo Flight", "演示飞行"); }
    // The symbol's 14, a gap of 7 and the title, rounded up, plus a spare pixel: a title of 80.4
    // gives 102 + 1 = 103. It measures with the widget's current font, the one paintEvent draws
    // with.
    QSize sizeHint() const override
    {
        const qreal text = QFontMetricsF(font()).horizontalAdvance(title());
        return {static_cast<int>(std::ceil(14 + 7 + text)) + 1, 20};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = VellomarkTheme::secondaryText();
        ui::paintSymbol(painter, QRectF(0, 0, kSymbolSize, height()), kSymbol, kSymbolSize, tint,
                        kSymbolWeight);
        painter.setFont(font());
        painter.setPen(tint);
        // The title starts at 21, the symbol's 14 plus the gap of 7 counted in sizeHint. Changing
        // one of these numbers means changing it in both places.
        painter.drawText(QRectF(21, 0, width() - 21, height()), Qt::AlignLeft | Qt::AlignVCenter, title());
    }

private:
    ui::LanguageSource& language_;
};

// The label's room inside the box's text field: the style sets it in by a pixel on each side.
constexpr int kSortLabelInset = 1;

// The border, padding and arrow width set here decide how much room the label has: textRect asks
// the style for what is left, so changing them also changes where a label starts to be shortened.
QString sortMenuStyleSheet()
{
    const QColor text = VellomarkTheme::primaryText();
    return QStringLiteral(
               "QComboBox { background: white; color: %1; border: 1px solid rgba(0, 0, 0, 20);"
               " border-radius: 7px; padding: 3px 8px; }"
               "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
               " width: 18px; border: none; }"
               "QComboBox::down-arrow { image: url(:/vellomark/symbols/chevron.down.svg);"
               " width: 10px; height: 10px; }")
        .arg(text.name());
}

} // namespace

// The sort menu: a pop-up box of a fixed width whose chosen label, when longer than the box,
// ends in "…" rather than being cut off mid-letter; the whole label is then its tool tip.
class TodayHeader::SortMenu final : public QComboBox {
public:
    explicit SortMenu(QWidget* parent) : QComboBox(parent)
    {
        // Covers a new choice; the font, style and size changes that also affect whether the label
        // fits are handled in the event overrides below.
        connect(this, &QComboBox::currentTextChanged, this, [this] { refreshToolTip(); });
    }

    // Asks the style for the text field instead of computing it, so the result follows the style
    // sheet and the current size of the box.
    QRect textRect() const
    {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        return style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
            .adjusted(kSortLabelInset, 0, -kSortLabelInset, 0);
    }
    // Returns the label unchanged when it fits. In a field 80 wide, a label 95 wide is cut at a
    // letter and ends in "…", the whole staying within 80.
    QString shownText() const
    {
        return QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, textRect().width());
    }
    // A difference between the shown and the full text means the label was shortened. Otherwise
    // the tip is cleared, so one from an earlier, longer label does not linger.
    void refreshToolTip() { setToolTip(shownText() != currentText() ? currentText() : QString()); }

protected:
    // Draws the box in the usual two steps, frame and then label, but swaps the text between them.
    // The option is filled with the full label, so the swap must come after initStyleOption and
    // before the label is drawn.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        option.currentText = shownText();
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
    void changeEvent(QEvent* event) override
    {
        // The base class handles the change first, so that the measuring below works with the
        // updated state of the box.
        QComboBox::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            refreshToolTip();
        }
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QComboBox::resizeEvent(event);
        refreshToolTip();
    }
};

// Children are created first and the language hook comes last, because refreshTexts touches nearly
// all of them. The callbacks may be empty, so each is tested before it is called.
TodayHeader::TodayHeader(ui::LanguageSource& language, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), language_(language), callbacks_(std::move(callbacks))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    row_ = row;

    auto* titleBlock = new QWidget(this);
    titleBlock->setMinimumWidth(0);
    // With its width hint ignored, the title block can shrink below its text and never pushes the
    // controls out. Its stretch of 1 gives it whatever width the controls leave, which keeps them
    // at the right edge.
    titleBlock->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* titles = new QVBoxLayout(titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(8);
    title_ = new ui::TextLabel(ui::systemFont(28, ui::FontWeight::bold), VellomarkTheme::primaryText(), 1,
                               titleBlock);
    title_->setText([](const AppCopy& copy) { return copy.pick("Today Todo", "今日待办"); }, language_);
    subtitle_ = new ui::TextLabel(ui::systemFont(15, ui::FontWeight::medium), VellomarkTheme::secondaryText(),
                                  1, titleBlock);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    titles->addStretch(1);
    row->addWidget(titleBlock, 1, Qt::AlignTop);

    auto* controls = new QHBoxLayout();
    controls->setSpacing(14);
    controls->setSizeConstraint(QLayout::SetFixedSize);
    capture_ = new CaptureButton(language_, this);
    connect(capture_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onCapture) {
            callbacks_.onCapture();
        }
    });
    controls->addWidget(capture_, 0, Qt::AlignTop);

    auto* demoAndSort = new QWidget(this);
    auto* column = new QVBoxLayout(demoAndSort);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* demo = new DemoFlightButton(language_, demoAndSort);
    demo->setFont(ui::systemFont(14, ui::FontWeight::semibold));
    demo_ = demo;
    connect(demo_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onDemoFlight) {
            callbacks_.onDemoFlight();
        }
    });
    sort_ = new SortMenu(demoAndSort);
    sort_->setFixedWidth(kSortMenuWidth);
    sort_->setFont(ui::systemFont(13, ui::FontWeight::medium));
    sort_->setStyleSheet(sortMenuStyleSheet());
    ui::applyDropDownStyle(sort_);
    ui::wheelScrollsPage(sort_);
    ui::registerFocusRing(sort_, ui::RingShape::roundedRect(7));
    // A screen reader on Linux reads a menu's value as its name and what it sets from the
    // label that names it as its buddy; the label is not drawn.
    auto* sortLabel = new QLabel(demoAndSort);
    sortLabel->setBuddy(sort_);
    sortLabel->hide();
    ui::applyLanguage(
        sortLabel, [sortLabel](const AppCopy& copy) { sortLabel->setText(copy.pick("Sort", "排序")); },
        language_);
    ui::setAccessibleText(
        sort_, [](const AppCopy& copy) { return copy.pick("Sort", "排序"); }, {}, language_);
    ui::namePopupByWhatItSets(sort_);
    ui::chooseWithSpaceInList(sort_);
    // Items start without text; refreshTexts labels them from the stored mode. setSortMode and
    // refreshTexts select an item by using the mode's number as its index, so the modes must be
    // listed in the order of their enum values.
    for (const DefaultTodaySortMode mode : kAllDefaultTodaySortModes) {
        sort_->addItem(QString(), static_cast<int>(mode));
    }
    // activated comes only from a user's choice, even of the mode already chosen, and not from
    // setCurrentIndex. The page can therefore call setSortMode from inside this callback without
    // starting a loop.
    connect(sort_, &QComboBox::activated, this, [this](int index) {
        const auto mode = static_cast<DefaultTodaySortMode>(sort_->itemData(index).toInt());
        sortMode_ = mode;
        if (callbacks_.onSortChosen) {
            callbacks_.onSortChosen(mode);
        }
    });
    column->addWidget(demo_, 0, Qt::AlignLeft);
    column->addWidget(sort_, 0, Qt::AlignLeft);
    controls->addWidget(demoAndSort, 0, Qt::AlignTop);

    auto* create = new ui::SymbolButton(QStringLiteral("plus"), 17, ui::FontWeight::bold,
                                        VellomarkTheme::primaryText(), QSize(44, 44), this);
    create->setBackdrop(ui::SymbolButton::Backdrop::circle, ui::blackAt(0.06));
    create->setCursor(Qt::PointingHandCursor);
    ui::setAccessibleText(
        create, [](const AppCopy& copy) { return copy.pick("New Task", "新建任务"); },
        [](const AppCopy& copy) { return copy.pick("Create Manual Task", "手动创建任务"); }, language_);
    create_ = create;
    connect(create_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onCreate) {
            callbacks_.onCreate();
        }
    });
    controls->addWidget(create_, 0, Qt::AlignTop);
    row->addLayout(controls);
    // The alignment can be set only after the controls have been added, since the row looks them
    // up among its items. Aligned left, they start at the left edge when they sit under the
    // titles.
    row->setAlignment(controls, Qt::AlignLeft | Qt::AlignTop);
    controls_ = controls;

    ui::applyLanguage(
        this, [this](const AppCopy&) { refreshTexts(); }, language_);
}

void TodayHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

// Needs the wider title line, the gap and the controls to fit: titles of 300 and controls of 450
// need 778, so at 777 the controls go underneath. It asks the labels rather than the title block,
// whose width follows the space available. None of the measured widths depends on the current
// direction, so the choice does not flip back and forth.
void TodayHeader::placeControls()
{
    constexpr int besideSpacing = 28;
    constexpr int underSpacing = 12;
    const int titles = std::max(title_->sizeHint().width(), subtitle_->sizeHint().width());
    const bool fits = titles + besideSpacing + controls_->sizeHint().width() <= width();
    const QBoxLayout::Direction direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (row_->direction() != direction) {
        row_->setDirection(direction);
    }
    const int spacing = fits ? besideSpacing : underSpacing;
    // Spacing is set only when it differs, because setting it invalidates the layout and this also
    // runs during a resize.
    if (row_->spacing() != spacing) {
        row_->setSpacing(spacing);
    }
}

// The language comes from the copy and the locales are fixed, so weekday and month names follow
// the app's language, not the system's. With 3 pending and 1 overdue the English text ends in "3
// pending · 1 overdue"; with none overdue that last part and its separator are left out.
QString TodayHeader::todaySubtitle(const AppCopy& copy, const QDateTime& now, qsizetype pending,
                                   qsizetype overdue, const QTimeZone& zone)
{
    // The day is taken after converting to the zone: 23:30 UTC is already the next day in a zone
    // eight hours ahead.
    const QDate day = now.toTimeZone(zone).date();
    const QString separator = QStringLiteral(" \u00B7 ");
    if (copy.isChinese()) {
        QString text = QLocale(QLocale::Chinese, QLocale::China).toString(day, QStringLiteral("M月d日dddd")) +
                       separator + QString::number(pending) + QStringLiteral("件待处理");
        if (overdue > 0) {
            text += separator + QString::number(overdue) + QStringLiteral("件已逾期");
        }
        return text;
    }
    QString text =
        QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("dddd, MMM d")) +
        separator + QString::number(pending) + QStringLiteral(" pending");
    if (overdue > 0) {
        text += separator + QString::number(overdue) + QStringLiteral(" overdue");
    }
    return text;
}

// Defined here rather than in the header, because turning the button into its base class needs the
// full class, which only this file has. The same holds for the sort menu below.
QAbstractButton* TodayHeader::captureButton() const
{
    return capture_;
}

QComboBox* TodayHeader::sortMenu() const
{
    return sort_;
}

// Uses the same calculation as the menu's painting, so the answer matches what is on screen.
QString TodayHeader::sortMenuText() const
{
    return sort_->shownText();
}

QRect TodayHeader::sortMenuTextRect() const
{
    return sort_->textRect();
}

QString TodayHeader::sortModeLabel(DefaultTodaySortMode mode, const AppCopy& copy)
{
    // Without a default branch, a compiler can warn when a mode is added but not labelled. A value
    // outside the enum falls through to an empty label.
    switch (mode) {
    case DefaultTodaySortMode::Priority:
        return copy.pick("By priority", "按优先级");
    case DefaultTodaySortMode::Due:
        return copy.pick("By due time", "按截止时间");
    case DefaultTodaySortMode::Created:
        return copy.pick("By created time", "按创建时间");
    }
    return {};
}

// The values are kept so that a language change can rebuild the subtitle without new counts.
// Placement comes last because a longer subtitle, for instance once something is overdue, may no
// longer fit beside the controls.
void TodayHeader::setCounts(const QDateTime& now, qsizetype pending, qsizetype overdue)
{
    now_ = now;
    pending_ = pending;
    overdue_ = overdue;
    subtitle_->setText(subtitleText());
    placeControls();
}

// Shows the mode without calling onSortChosen. The mode is also stored, since refreshTexts selects
// it again after relabelling the items.
void TodayHeader::setSortMode(DefaultTodaySortMode mode)
{
    sortMode_ = mode;
    sort_->setCurrentIndex(static_cast<int>(mode));
}

// The tokens are kept because the keycaps' spoken name has to be made again when the language
// changes. The keycaps take their new size first, and only then is the button's layout told that
// its width may have changed.
void TodayHeader::setHotKey(const CaptureHotKey& hotKey)
{
    tokens_ = shortcutTokens(hotKey);
    capture_->chord()->setTokens(tokens_, language_.language());
    capture_->setAccessibleDescription(readableShortcutTitle(hotKey));
    capture_->updateGeometry();
}

// Until setCounts has supplied a time, the current time stands in, so the subtitle shows today's
// date with zero pending rather than an empty date.
QString TodayHeader::subtitleText() const
{
    return todaySubtitle(language_.copy(), now_.isValid() ? now_ : QDateTime::currentDateTimeUtc(), pending_,
                         overdue_);
}

// Runs on a language change and rebuilds the texts that depend on stored state; the title and the
// buttons' labels follow the language by themselves.
void TodayHeader::refreshTexts()
{
    const AppCopy copy = language_.copy();
    subtitle_->setText(subtitleText());
    placeControls();
    for (int i = 0; i < sort_->count(); ++i) {
        sort_->setItemText(
            i, sortModeLabel(static_cast<DefaultTodaySortMode>(sort_->itemData(i).toInt()), copy));
    }
    sort_->setCurrentIndex(static_cast<int>(sortMode_));
    // Called directly because selecting the index that is already current sends no signal, yet the
    // translated label may now fit, or no longer fit.
    sort_->refreshToolTip();
    capture_->chord()->setTokens(tokens_, language_.language());
    capture_->setToolTip(copy.pick("Start Capture", "开始框选"));
    demo_->setToolTip(copy.pick("Flight reminders", "飞行提醒"));
    // Set on the widget around the menu, because the menu's own tip is reserved for a shortened
    // label. While that one is empty, Qt passes the request up to this parent.
    sort_->parentWidget()->setToolTip(copy.pick("By priority", "按优先级"));
    create_->setToolTip(copy.pick("Create Manual Task", "手动创建任务"));
    // Measured again because the keycaps and the sort labels were set after the first call.
    placeControls();
}

} // namespace vellomark
