/*
 * Paints a small capsule that tells received reminders from all others. Text and colour are worked
 * out once in the constructor, both from the same incoming test, so they cannot disagree. They do
 * not follow a later language change; that takes a new badge. Measuring and painting share
 * badgeFont() and kPadding, which lets the text fit whole at the hinted width.
 */
#include "FriendReminders/UI/FriendDirectionBadge.h"

#include "Core/OutsideText.h"
#include "FriendReminders/Core/FriendReminderRecordFilter.h"
#include "FriendReminders/UI/FriendReminderToneColor.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/PlainText.h"
#include "UI/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace vellomark {

namespace {

constexpr qreal kPadding = 8;

QFont badgeFont()
{
    return ui::systemFont(12, ui::FontWeight::bold);
}

} // namespace

FriendDirectionBadge::FriendDirectionBadge(const FriendReminderRecord& record, QWidget* parent)
    : QWidget(parent), text_(ui::singleLineText(text(record, ui::LanguageSource::shared().copy()))),
      color_(friendToneColor(tone(record)))
{
    setFixedHeight(22);
    // Maximum lets the layout make the badge narrower than sizeHint() but not wider.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Only this text contains a name and can grow long enough to be cut, so only it gets the full
    // text as a tool tip.
    if (isIncomingFriendReminderRecord(record)) {
        ui::setPlainToolTip(this, text_);
    }
}

QString FriendDirectionBadge::text(const FriendReminderRecord& record, const AppCopy& copy)
{
    if (isIncomingFriendReminderRecord(record)) {
        return isolatedText(record.displayName) + copy.pick(" to me", " 发给我");
    }
    return copy.pick("I sent", "我发给");
}

FriendReminderTone FriendDirectionBadge::tone(const FriendReminderRecord& record)
{
    return isIncomingFriendReminderRecord(record) ? FriendReminderTone::success : FriendReminderTone::accent;
}

QSize FriendDirectionBadge::sizeHint() const
{
    // Rounded up so that a fraction does not cost the last letters: a text 40.3 wide needs 56.3
    // with both paddings and gets 57.
    return {qCeil(QFontMetricsF(badgeFont()).horizontalAdvance(text_) + 2 * kPadding), 22};
}

QSize FriendDirectionBadge::minimumSizeHint() const
{
    // Just the two paddings, 16 in all, so a tight row can squeeze the text down to nothing.
    return {qCeil(2 * kPadding), 22};
}

void FriendDirectionBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), 6), ui::withOpacity(color_, 0.1));
    const QFont font = badgeFont();
    painter.setFont(font);
    painter.setPen(color_);
    // The text is cut to the width between the paddings, so the ellipsis also stays clear of the
    // rounded edge.
    const QRectF inner = QRectF(rect()).adjusted(kPadding, 0, -kPadding, 0);
    painter.drawText(inner, Qt::AlignCenter,
                     QFontMetricsF(font).elidedText(text_, Qt::ElideRight, inner.width()));
}

} // namespace vellomark
