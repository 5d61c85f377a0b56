/*
 * Shows an Inputs value as a reminder form and reports the user's edits through callbacks, without
 * changing inputs_ itself. An edit goes out by a callback, and the resulting state comes back
 * through setInputs(), which stores it and runs refresh() to bring the widgets into line. A
 * language change runs refresh() too. As the same widgets both take and show values, refresh()
 * compares before it writes the message, the chips and the time, so that it does not disturb a
 * field in use.
 */
#include "FriendReminders/UI/FriendReminderComposerPanel.h"

#include "Core/OutsideText.h"
#include "FriendReminders/Core/FriendReminderComposerLimits.h"
#include "FriendReminders/Core/FriendReminderDateMath.h"
#include "FriendReminders/Core/FriendReminderRecipientPolicy.h"
#include "FriendReminders/UI/FriendContactChip.h"
#include "FriendReminders/UI/FriendPageWidgets.h"
#include "FriendReminders/UI/FriendReminderButton.h"
#include "FriendReminders/UI/FriendReminderCardTitle.h"
#include "FriendReminders/UI/FriendReminderQuickTimeButton.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/PopupStyles.h"
#include "UI/RootTheme.h"
#include "UI/ScrollBars.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TabOrder.h"
#include "UI/TextLabel.h"
#include "UI/WheelScrollsPage.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// The theme colour is read when this is called and becomes fixed text in the returned sheet.
QString pickerStyle()
{
    return QStringLiteral(
               "QDateTimeEdit { background: transparent; border: none; color: %1; font-size: 14px; }"
               "QDateTimeEdit::up-button, QDateTimeEdit::down-button { width: 14px; border: none; }")
        .arg(RootTheme::primaryText().name());
}

} // namespace

FriendReminderComposerPanel::FriendReminderComposerPanel(Clock& clock, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), clock_(clock), callbacks_(std::move(callbacks))
{
    setFixedHeight(352);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(new FriendReminderCardTitle(
        [](const AppCopy& copy) { return copy.pick("Send Timed Reminder", "发送定时提醒"); },
        QStringLiteral("info.circle"),
        [](const AppCopy& copy) {
            return copy.pick("The reminder flies across your contact's screen at the time you choose.",
                             "提醒会在你选定的时间以小飞机的形式出现在对方屏幕上。");
        },
        this));

    // Recipients.
    auto* recipients = new FriendFilledBox(ui::whiteAt(0.82), RootTheme::panelStroke(), this);
    recipients->setFixedHeight(38);
    auto* recipientRow = new QHBoxLayout(recipients);
    recipientRow->setContentsMargins(8, 0, 8, 0);
    recipientRow->setSpacing(8);
    // Chips lie in a 30 px high strip that scrolls without visible bars, so a long list of
    // recipients does not have to widen the panel.
    auto* scroll = new QScrollArea(recipients);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    chipRow_ = new QWidget;
    auto* chipLayout = new QHBoxLayout(chipRow_);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(8);
    // Keeps the chips at the left. rebuildChips() counts on this stretch being the last item: it
    // inserts in front of it and spares one item when clearing.
    chipLayout->addStretch(1);
    scroll->setWidget(chipRow_);
    scroll->setFixedHeight(30);
    ui::makePageScroller(scroll);
    recipientRow->addWidget(scroll, 1);
    add_ = new QToolButton(recipients);
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setCursor(Qt::PointingHandCursor);
    add_->setFixedHeight(30);
    add_->setFont(ui::systemFont(13, ui::FontWeight::semibold));
    add_->setIcon(QIcon(QPixmap::fromImage(ui::symbolImage(
        QStringLiteral("plus"), 13, RootTheme::secondaryText(), ui::FontWeight::semibold, 2.0))));
    add_->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; color: %1;"
                       " padding: 0 8px; } QToolButton::menu-indicator { image: none; width: 0; }")
            .arg(RootTheme::secondaryText().name()));
    addMenu_ = new QMenu(add_);
    ui::applyMenuStyle(addMenu_);
    add_->setMenu(addMenu_);
    // Filled each time it opens, so the entries match the selection and language of that moment.
    connect(addMenu_, &QMenu::aboutToShow, this, &FriendReminderComposerPanel::fillAddMenu);
    recipientRow->addWidget(add_);
    // The fields show the focus ring round their whole box, as the box is what looks like
    // the field.
    ui::registerFocusRing(add_, ui::RingShape::roundedRect(8), recipients);
    recipientRow->addSpacing(4);
    column->addWidget(recipients);

    // Message.
    auto* messageBox = new FriendFilledBox(ui::whiteAt(0.86), RootTheme::panelStroke(), this);
    messageBox->setFixedHeight(42);
    auto* messageRow = new QHBoxLayout(messageBox);
    messageRow->setContentsMargins(12, 0, 12, 0);
    messageRow->setSpacing(8);
    message_ = new QLineEdit(messageBox);
    ui::setAccessibleText(message_,
                          [](const AppCopy& copy) { return copy.pick("Reminder message", "提醒内容"); });
    message_->setFrame(false);
    message_->setFont(ui::systemFont(16, ui::FontWeight::semibold));
    message_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                                .arg(RootTheme::primaryText().name()));
    messageRow->addWidget(message_, 1);
    ui::registerFocusRing(message_, ui::RingShape::roundedRect(8), messageBox);
    counter_ = new ui::TextLabel(ui::systemFont(12, ui::FontWeight::bold), RootTheme::secondaryText(), 1,
                                 messageBox);
    messageRow->addWidget(counter_, 0, Qt::AlignVCenter);
    column->addWidget(messageBox);

    // Date and time.
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(12);
    // Gives the date and time fields the same box. They are created without a parent; setParent()
    // hands them to the box, which then owns them.
    const auto pickerBox = [this](QDateTimeEdit* picker) {
        auto* box = new FriendFilledBox(ui::whiteAt(0.86), RootTheme::panelStroke(), this);
        box->setFixedHeight(40);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(10, 0, 10, 0);
        picker->setParent(box);
        picker->setFrame(false);
        picker->setStyleSheet(pickerStyle());
        picker->setFont(ui::systemFont(14, ui::FontWeight::semibold));
        // Bars dates before 1970. The midnight part leaves the whole day open to the time field.
        picker->setMinimumDateTime(QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
        ui::wheelScrollsPage(picker);
        layout->addWidget(picker);
        ui::registerFocusRing(picker, ui::RingShape::roundedRect(8), box);
        return box;
    };
    date_ = new QDateEdit;
    ui::setAccessibleText(date_, [](const AppCopy& copy) { return copy.pick("Date", "日期"); });
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    time_ = new QTimeEdit;
    ui::setAccessibleText(time_, [](const AppCopy& copy) { return copy.pick("Time", "时间"); });
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    dateRow->addWidget(pickerBox(date_), 1);
    dateRow->addWidget(pickerBox(time_), 1);
    column->addLayout(dateRow);

    // Quick times.
    auto* quickRow = new QHBoxLayout;
    quickRow->setSpacing(12);
    // The quick times read the clock at the click, not when the panel is built; 900 seconds are 15
    // minutes. They do not write to the date and time fields, which follow once the new time
    // returns through setInputs().
    quickTimes_ << new FriendReminderQuickTimeButton(
        [](const AppCopy& copy) { return copy.pick("15 min", "15 分钟后"); },
        [this] { callbacks_.setScheduledAt(clock_.now().addSecs(900)); }, this);
    quickTimes_ << new FriendReminderQuickTimeButton(
        [](const AppCopy& copy) { return copy.pick("Tonight", "今晚"); },
        [this] { callbacks_.setScheduledAt(FriendReminderDateMath::tonight(clock_.now())); }, this);
    quickTimes_ << new FriendReminderQuickTimeButton(
        [](const AppCopy& copy) { return copy.pick("Tomorrow", "明早"); },
        [this] { callbacks_.setScheduledAt(FriendReminderDateMath::tomorrowMorning(clock_.now())); }, this);
    for (FriendReminderButton* button : quickTimes_) {
        quickRow->addWidget(button, 1);
    }
    column->addLayout(quickRow);

    // Send.
    send_ = new FriendReminderButton(FriendReminderButtonStyle::primary(), {}, this);
    // The button is built without a text; refresh() supplies its label, badge and enabled state.
    send_->setFillsWidth(true);
    column->addWidget(send_);
    // The panel's height is fixed, so this stretch takes what is left and holds the help line at
    // the bottom.
    column->addStretch(1);

    auto* help = new QHBoxLayout;
    help->setSpacing(6);
    help->addWidget(new ui::SymbolView(QStringLiteral("info.circle"), 12, RootTheme::secondaryText(),
                                       ui::FontWeight::semibold, QSize(13, 13), this),
                    0, Qt::AlignTop);
    auto* helpText =
        new ui::TextLabel(ui::systemFont(12, ui::FontWeight::semibold), RootTheme::secondaryText(), 2, this);
    helpText->setText([](const AppCopy& copy) {
        return copy.pick(
            "Vellomark must stay running for on-time flight reminders; quit apps receive them after "
            "reopening.",
            "Vellomark 保持运行时可准点显示飞机提醒；退出后将在下次启动时补投递。");
    });
    help->addWidget(helpText, 1);
    column->addLayout(help);

    // textEdited is emitted for the user's typing but not for setText(), so refresh() can write
    // the field without reporting an edit.
    connect(message_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (callbacks_.setMessage) {
            callbacks_.setMessage(text);
        }
    });
    // A date equal to the one in inputs_ is no edit. Otherwise the time of day is kept, seconds
    // included: with 09:41:27 on the 5th, choosing the 6th reports the 6th at 09:41:27.
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        const QDateTime local = inputs_.scheduledAt.toLocalTime();
        if (date.isValid() && date != local.date()) {
            pickScheduledAt(QDateTime(date, local.time()));
        }
    });
    // Compared by hour and minute, as the field shows no seconds. With 09:41:27 stored, 09:41
    // counts as unchanged, while 09:45 reports 09:45:00 on the same date.
    connect(time_, &QTimeEdit::timeChanged, this, [this](const QTime& time) {
        const QDateTime local = inputs_.scheduledAt.toLocalTime();
        if (time.isValid() && time != QTime(local.time().hour(), local.time().minute())) {
            pickScheduledAt(QDateTime(local.date(), time));
        }
    });
    connect(send_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onSend) {
            callbacks_.onSend();
        }
    });
    // Comes after the widgets are built because refresh() writes to them.
    ui::applyLanguage(this, [this](const AppCopy&) { refresh(); });
}

// Takes local wall-clock time and reports it in UTC; an invalid value is dropped. The time is
// recorded before the callback runs, since the callback may lead to setInputs() before it returns,
// and refresh() would then write to the field being edited.
void FriendReminderComposerPanel::pickScheduledAt(const QDateTime& local)
{
    if (callbacks_.setScheduledAt && local.isValid()) {
        // The fields already show it: the page's answer leaves them as the user has them.
        shownScheduledAt_ = local.toUTC();
        callbacks_.setScheduledAt(local.toUTC());
    }
}

void FriendReminderComposerPanel::setInputs(const Inputs& inputs)
{
    // Stored before the refresh, which reads it. The click and edit handlers also read inputs_
    // when they run, so they work with the latest state.
    inputs_ = inputs;
    refresh();
}

// May be run at any time after construction, with the same inputs as well: the parts that would
// disturb the user are written on a difference, the others are simply set again.
void FriendReminderComposerPanel::refresh()
{
    const AppCopy copy = ui::LanguageSource::shared().copy();
    QStringList ids;
    for (const FriendConnection& contact : inputs_.selectedContacts) {
        ids << contact.connectionID;
    }
    // Ids are compared in order, so a new order rebuilds the chips too. A refresh after a
    // keystroke in the message leaves them, and a keyboard focus on them, alone.
    if (ids != chipIDs_) {
        chipIDs_ = ids;
        rebuildChips();
    }
    add_->setText(copy.pick("Add", "添加多人"));
    add_->setAccessibleName(copy.pick("Add recipients", "添加多人"));

    // setText() moves the cursor to the end and clears the undo history, so a matching text is
    // left untouched and typing in the middle keeps its place.
    if (message_->text() != inputs_.message) {
        message_->setText(inputs_.message);
    }
    message_->setPlaceholderText(copy.pick("Reminder message", "16:30 提交方案"));
    // One result colours the counter and disables the send button further down, so the two agree.
    const bool overLimit = FriendReminderComposerLimits::isOverLimit(inputs_.message);
    counter_->setText(FriendReminderComposerLimits::counterText(inputs_.message));
    counter_->setColor(overLimit ? RootTheme::destructive() : RootTheme::secondaryText());

    // The date and time fields are set only when the time changed elsewhere (a quick time,
    // a sent reminder): a refresh of the page never resets what the user is typing there.
    if (inputs_.scheduledAt.isValid() && inputs_.scheduledAt != shownScheduledAt_) {
        // The test above compares instants, so a UTC value and a local value for the same moment
        // count as equal.
        shownScheduledAt_ = inputs_.scheduledAt;
        const QDateTime local = inputs_.scheduledAt.toLocalTime();
        // setDate() and setTime() emit change signals; the blockers keep these from the handlers
        // that report the user's edits, and lift at the end of this block.
        const QSignalBlocker blockDate(date_);
        const QSignalBlocker blockTime(time_);
        date_->setDate(local.date());
        // Cut to whole minutes, as in the timeChanged handler's comparison. inputs_ keeps the
        // seconds.
        time_->setTime(QTime(local.time().hour(), local.time().minute()));
    }

    if (inputs_.isSendingReminder) {
        send_->setTextProvider([](const AppCopy& c) { return c.pick("Sending...", "正在发送..."); });
    } else {
        send_->setTextProvider(
            [](const AppCopy& c) { return c.pick("Send Timed Reminder", "发送定时提醒"); });
    }
    send_->setSymbol(QStringLiteral("paperplane"));
    // Without a profile the badge reads 0/20. With a sent count of 3 and a limit of 10 it reads
    // 3/10.
    const qint64 sent = inputs_.profile ? inputs_.profile->todaySentCount : 0;
    const qint64 limit = inputs_.profile ? inputs_.profile->dailySendLimit : 20;
    send_->setTrailingBadge(QStringLiteral("%1/%2").arg(sent).arg(limit));
    send_->setEnabled(inputs_.canSend && !overLimit);
}

// Replaces the whole row from the selected contacts, in their order. refresh() calls it when the
// list of ids has changed.
void FriendReminderComposerPanel::rebuildChips()
{
    // The cast holds because the constructor gives chipRow_ a QHBoxLayout.
    auto* layout = static_cast<QHBoxLayout*>(chipRow_->layout());
    removeLayoutItemsLater(layout, 1); // the trailing stretch stays
    int index = 0;
    for (const FriendConnection& contact : inputs_.selectedContacts) {
        // Copied for the handler below, which runs long after the loop's reference has gone.
        const QString id = contact.connectionID;
        auto* chip = new FriendContactChip(
            contact,
            [this, id] {
                // Starts from the selection at the time of the click, not from that at the chip's
                // creation, and changes a copy. The chip stays until setInputs() brings a
                // selection without it.
                QSet<QString> next = inputs_.selectedContactIDs;
                next.remove(id);
                if (callbacks_.setSelectedContactIDs) {
                    callbacks_.setSelectedContactIDs(next);
                }
            },
            chipRow_);
        // Counting up from 0 keeps the contacts' order and pushes the stretch along: after two
        // chips it is at index 2.
        layout->insertWidget(index++, chip, 0, Qt::AlignVCenter);
    }
    // Chips built again come last in the window's Tab order: back before the Add button.
    ui::placeInTabOrder(ui::previousTabStop(add_, chipRow_), {chipRow_});
}

// The result is never empty: with nobody to add it holds one notice, marked by a missing
// connection id. The notice tells apart having no eligible contacts from having none left to add.
QList<FriendReminderComposerPanel::MenuItem> FriendReminderComposerPanel::addMenuItems() const
{
    const AppCopy copy = ui::LanguageSource::shared().copy();
    const QList<FriendConnection> addable =
        FriendReminderRecipientPolicy::addableContacts(inputs_.eligibleContacts, inputs_.selectedContactIDs);
    QList<MenuItem> items;
    if (addable.isEmpty()) {
        items.append({inputs_.eligibleContacts.isEmpty()
                          ? copy.pick("No contacts can be reminded", "暂无可提醒联系人")
                          : copy.pick("All available contacts added", "可提醒联系人已全部添加"),
                      std::nullopt});
        return items;
    }
    for (const FriendConnection& contact : addable) {
        items.append({ui::singleLineText(isolatedText(contact.displayName)), contact.connectionID});
    }
    return items;
}

void FriendReminderComposerPanel::fillAddMenu()
{
    // Deletes the actions the menu owns, and their connections with them, so reopening does not
    // pile up entries.
    addMenu_->clear();
    const QIcon icon(
        QPixmap::fromImage(ui::symbolImage(QStringLiteral("person.crop.circle.badge.plus"), 14,
                                           RootTheme::primaryText(), ui::FontWeight::regular, 2.0)));
    for (const MenuItem& item : addMenuItems()) {
        // Menu texts are plain; "&" would make a mnemonic.
        QString title = item.title;
        // A contact called "A & B" goes in as "A && B" and is shown with a single ampersand.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = addMenu_->addAction(title);
        // An item without an id is the notice: shown greyed out, with no icon and no handler.
        if (!item.connectionID) {
            action->setEnabled(false);
            continue;
        }
        action->setIcon(icon);
        const QString id = *item.connectionID;
        // As with removing a chip, the current selection is copied and the copy reported.
        // Inserting an id that is already there leaves the set as it is.
        connect(action, &QAction::triggered, this, [this, id] {
            QSet<QString> next = inputs_.selectedContactIDs;
            next.insert(id);
            if (callbacks_.setSelectedContactIDs) {
                callbacks_.setSelectedContactIDs(next);
            }
        });
    }
}

// Reads the inputs and not the widgets, so the names come back just as the contacts carry them.
QStringList FriendReminderComposerPanel::chipNames() const
{
    QStringList names;
    for (const FriendConnection& contact : inputs_.selectedContacts) {
        names << contact.displayName;
    }
    return names;
}

QList<QWidget*> FriendReminderComposerPanel::chips() const
{
    QList<QWidget*> list;
    // Hidden chips still parented to the row are left out. isHidden() is used because isVisible()
    // would be false for every chip while the panel itself is not on screen.
    for (auto* chip : chipRow_->findChildren<FriendContactChip*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!chip->isHidden()) {
            list << chip;
        }
    }
    return list;
}

QString FriendReminderComposerPanel::counterText() const
{
    return counter_->text();
}

// The colour from the latest refresh(): destructive when the message is over the limit, otherwise
// secondary.
QColor FriendReminderComposerPanel::counterColor() const
{
    return counter_->color();
}

} // namespace vellomark
