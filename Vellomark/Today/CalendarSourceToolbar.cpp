/*
 * Shows the state of the calendar import and offers three buttons: calendar access, to-do access
 * and fetching. The constructor lays out the widgets and hands each button its callback; from then
 * on refresh() reads the import status and the language and rewrites the pills, tooltips,
 * accessible names and changing texts when either signals a change. The toolbar keeps no import
 * state of its own. Texts wrap instead of being cut, so its height depends on its width, which the
 * two-text status line works out by measuring and placing with one routine.
 */
#include "Today/CalendarSourceToolbar.h"

#include "Today/Core/CalendarImportStatus.h"
#include "Today/Core/CalendarLeftOutText.h"
#include "Today/SourceActionLabel.h"
#include "Today/SourceStatusText.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/KeyboardButton.h"
#include "UI/PlainText.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace vellomark {

namespace {

// A borderless button that shows one child view as its label and is exactly its size.
class LabelButton final : public QAbstractButton {
public:
    // The button takes ownership of the label through setParent(), so callers may create it
    // without a parent. The label lets mouse events through, so that presses land on the button
    // itself.
    LabelButton(QWidget* label, const ui::RingShape& ring, QWidget* parent)
        : QAbstractButton(parent), label_(label)
    {
        label_->setParent(this);
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::makeKeyboardButton(this, ring);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label_);
    }

protected:
    // Left empty because the label is the button's face; QAbstractButton declares it pure virtual,
    // so it has to be defined.
    void paintEvent(QPaintEvent*) override {}

private:
    QWidget* label_;
};

// The toolbar's status texts: side by side, 6 points apart, while both fit on one line;
// otherwise one under the other, each wrapping, so a narrow toolbar never cuts them.
class StatusLine final : public QWidget {
public:
    explicit StatusLine(QWidget* parent) : QWidget(parent)
    {
        automatic = new SourceStatusText(this);
        lastFetch = new SourceStatusText(this);
        for (ui::TextLabel* text : {automatic, lastFetch}) {
            // Zero lifts the limit on lines, which lets each text wrap as far as a narrow width
            // needs.
            text->setMaxLines(0);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    SourceStatusText* automatic = nullptr;
    SourceStatusText* lastFetch = nullptr;

    QSize sizeHint() const override
    {
        const QSize first = automatic->sizeHint();
        // isHidden() and not isVisible(): the latter is also false while a parent is not shown
        // yet, and the hint can be asked for by then.
        if (lastFetch->isHidden()) {
            return first;
        }
        const QSize second = lastFetch->sizeHint();
        return {first.width() + kSpacing + second.width(), std::max(first.height(), second.height())};
    }
    // A zero minimum width lets the layout squeeze this below one line, where the texts wrap.
    QSize minimumSizeHint() const override { return {0, automatic->minimumSizeHint().height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }
    // A text, its language or the last fetch's visibility changed.
    bool event(QEvent* event) override
    {
        // With no layout of its own, this widget gets the event when a child's size hint changes.
        // It reports the change upwards and places the texts again, since its own size may stay
        // the same and bring no resize event.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            arrange(width(), true);
        }
        return QWidget::event(event);
    }

private:
    static constexpr int kSpacing = 6;
    static constexpr int kLineSpacing = 3;

    // The height the texts take at `width`; places them there when `place` is true.
    int arrange(int width, bool place) const
    {
        if (lastFetch->isHidden()) {
            const int height = automatic->heightForWidth(width);
            if (place) {
                automatic->setGeometry(0, 0, width, height);
            }
            return height;
        }
        // Texts 200 and 100 wide need 200 + 6 + 100 = 306: at 306 they share a line, at 305 they
        // are stacked.
        if (sizeHint().width() <= width) {
            const QSize first = automatic->sizeHint();
            const QSize second = lastFetch->sizeHint();
            if (place) {
                automatic->setGeometry(0, 0, first.width(), first.height());
                lastFetch->setGeometry(first.width() + kSpacing, 0, second.width(), second.height());
            }
            return std::max(first.height(), second.height());
        }
        // Stacked heights of 16 and 32 put the second text at y = 19 and give 16 + 3 + 32 = 51.
        const int first = automatic->heightForWidth(width);
        const int second = lastFetch->heightForWidth(width);
        if (place) {
            automatic->setGeometry(0, 0, width, first);
            lastFetch->setGeometry(0, first + kLineSpacing, width, second);
        }
        return first + kLineSpacing + second;
    }
};

// The callback is copied into the connection. An empty std::function would throw when called, so a
// click without one does nothing.
void connectCallback(QAbstractButton* button, QObject* context, const std::function<void()>& callback)
{
    QObject::connect(button, &QAbstractButton::clicked, context, [callback] {
        if (callback) {
            callback();
        }
    });
}

} // namespace

// The callbacks are moved into callbacks_, so the body reads the member and not the emptied
// parameter. refresh() comes last because it uses the pills, labels and buttons built here.
CalendarSourceToolbar::CalendarSourceToolbar(const CalendarImportStatus& service,
                                             ui::LanguageSource& language, Callbacks callbacks,
                                             QWidget* parent)
    : QWidget(parent), service_(service), language_(language), callbacks_(std::move(callbacks))
{
    // As tall as its wrapped texts need at its width (a fixed policy would hold it to one line).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new ui::SymbolView(QStringLiteral("calendar.badge.clock"), 18, VellomarkTheme::accent(),
                                      ui::FontWeight::bold, QSize(24, 24), this));
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    // Wraps rather than being cut where the pills leave the texts little room.
    auto* title =
        new ui::TextLabel(ui::systemFont(15, ui::FontWeight::bold), VellomarkTheme::primaryText(), 0, this);
    title->setText([](const AppCopy& copy) { return copy.pick("Local Calendar Sync", "本机日历同步"); },
                   language_);
    text->addWidget(title);
    auto* status = new StatusLine(this);
    status->automatic->setText(
        [](const AppCopy& copy) {
            return copy.pick("Auto-import on app open and every 10 minutes", "启动应用和定时自动获取");
        },
        language_);
    lastFetch_ = status->lastFetch;
    text->addWidget(status);
    // The names are the user's own files: plain text, wrapped, never cut (the line is bounded).
    leftOut_ = new SourceStatusText(this);
    leftOut_->setColor(VellomarkTheme::warning());
    leftOut_->setMaxLines(0);
    leftOut_->hide();
    text->addWidget(leftOut_);
    row->addLayout(text, 1);
    row->addSpacing(10);

    calendarPill_ = new CalendarStatusPill;
    calendarButton_ = new LabelButton(calendarPill_, ui::RingShape::capsule(), this);
    connectCallback(calendarButton_, this, callbacks_.onRequestCalendarAccess);
    row->addWidget(calendarButton_);
    remindersPill_ = new CalendarStatusPill;
    remindersButton_ = new LabelButton(remindersPill_, ui::RingShape::capsule(), this);
    connectCallback(remindersButton_, this, callbacks_.onRequestRemindersAccess);
    row->addWidget(remindersButton_);
    fetchLabel_ = new SourceActionLabel;
    fetchButton_ = new LabelButton(fetchLabel_, ui::RingShape::roundedRect(4), this);
    connectCallback(fetchButton_, this, callbacks_.onRefresh);
    row->addWidget(fetchButton_);

    connect(&service_, &CalendarImportStatus::statusChanged, this, &CalendarSourceToolbar::refresh);
    connect(&language_, &ui::LanguageSource::languageChanged, this, &CalendarSourceToolbar::refresh);
    refresh();
}

CalendarStatusPill::Look CalendarSourceToolbar::permissionStatus(CalendarImportAuthorizationState state,
                                                                 const AppCopy& copy)
{
    // Granted, denied and restricted return from their cases. NotDetermined leaves the switch for
    // the accent look below, as would a value outside the enumerators. There is no default, so a
    // compiler can warn when a new state is not handled.
    switch (state) {
    case CalendarImportAuthorizationState::Granted:
        return {copy.pick("Allowed", "已授权"), ui::srgb(0.09, 0.55, 0.28), ui::srgb(0.9, 0.98, 0.93),
                ui::srgb(0.65, 0.9, 0.74)};
    case CalendarImportAuthorizationState::Denied: {
        const QColor& danger = VellomarkTheme::danger();
        return {copy.pick("Off", "未开启"), danger, ui::withOpacity(danger, 0.1),
                ui::withOpacity(danger, 0.2)};
    }
    case CalendarImportAuthorizationState::Restricted: {
        const QColor& warning = VellomarkTheme::warning();
        return {copy.pick("Restricted", "受限"), warning, ui::withOpacity(warning, 0.1),
                ui::withOpacity(warning, 0.24)};
    }
    case CalendarImportAuthorizationState::NotDetermined:
        break;
    }
    const QColor& accent = VellomarkTheme::accent();
    return {copy.pick("Needs grant", "待授权"), accent, ui::withOpacity(accent, 0.08),
            ui::withOpacity(accent, 0.2)};
}

CalendarStatusPill::Look CalendarSourceToolbar::permissionPill(const QString& label,
                                                               CalendarImportAuthorizationState state,
                                                               const AppCopy& copy)
{
    CalendarStatusPill::Look look = permissionStatus(state, copy);
    // permissionStatus() supplies the state word and colours; the label goes in front, so
    // "Calendar" with a granted state reads "Calendar Allowed".
    look.text = label + QLatin1Char(' ') + look.text;
    return look;
}

void CalendarSourceToolbar::refresh()
{
    const AppCopy copy = language_.copy();
    const QString leftOut = CalendarLeftOutText::line(service_.skippedCalendars(), copy);
    leftOut_->setText(leftOut);
    // An empty line means there is nothing to show, so the label is hidden and takes no room.
    leftOut_->setVisible(!leftOut.isEmpty());
    const std::optional<QDateTime> last = service_.lastRefreshAt();
    // Before the first fetch there is no time: the text is emptied and hidden, and the status line
    // gives its width to the other one.
    lastFetch_->setVisible(last.has_value());
    lastFetch_->setText(last ? copy.lastFetchAt(*last) : QString());
    const CalendarStatusPill::Look calendar =
        permissionPill(copy.pick("Calendar", "日历"), service_.authorizationState(), copy);
    const CalendarStatusPill::Look reminders =
        permissionPill(copy.pick("To-dos", "待办事项"), service_.reminderAuthorizationState(), copy);
    calendarPill_->setLook(calendar);
    remindersPill_->setLook(reminders);
    // The buttons have no text of their own, only a label widget, so assistive tools need these
    // names. They are set here since both language and state alter them.
    calendarButton_->setAccessibleName(calendar.text);
    calendarButton_->setAccessibleDescription(copy.pick("Allow reading calendar events", "允许读取日历事件"));
    remindersButton_->setAccessibleName(reminders.text);
    remindersButton_->setAccessibleDescription(copy.pick("Allow reading to-dos", "允许读取待办事项"));
    ui::setPlainToolTip(calendarButton_, copy.pick("Allow reading calendar events", "允许读取日历事件"));
    ui::setPlainToolTip(remindersButton_, copy.pick("Allow reading to-dos", "允许读取待办事项"));
    ui::setPlainToolTip(fetchButton_, copy.pick("Fetch from Calendar", "从日历获取"));
    const bool refreshing = service_.isRefreshing();
    fetchLabel_->setContent(copy.pick("Fetch Tasks", "获取任务"),
                            refreshing ? QStringLiteral("hourglass") : QStringLiteral("arrow.clockwise"));
    // Disabled while a fetch runs, so a second click cannot start another from here; the next
    // statusChanged with the refresh over enables it again.
    fetchButton_->setEnabled(!refreshing);
    fetchButton_->setAccessibleName(copy.pick("Fetch Tasks", "获取任务"));
    fetchButton_->setAccessibleDescription(copy.pick("Fetch from Calendar", "从日历获取"));
}

void CalendarSourceToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // rect() is the present size, so the card grows with the wrapped texts.
    ui::paintRoundedCard(painter, QRectF(rect()), 8, ui::srgb(0.97, 0.99, 1.0),
                         ui::withOpacity(VellomarkTheme::accent(), 0.24));
}

} // namespace vellomark
