#include "Settings/SettingsStatusPill.h"

#include "Settings/SettingsTheme.h"
#include "UI/Accessibility.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

constexpr qreal kPadding = 10;
constexpr qreal kHeight = 26;

QFont pillFont()
{
    return ui::systemFont(13, ui::FontWeight::bold);
}

} // namespace

SettingsStatusPill::SettingsStatusPill(QWidget* parent) : ui::PaintedView(parent)
{
    setMeasure([this] {
        return QSizeF(QFontMetricsF(pillFont()).horizontalAdvance(ui::singleLineText(title_)) + kPadding * 2,
                      kHeight);
    });
    setPainter([this](QPainter& painter, const QRectF& frame) {
        painter.fillPath(ui::capsule(frame), SettingsTheme::pillFill(style_));
        painter.setFont(pillFont());
        painter.setPen(SettingsTheme::pillText(style_));
        painter.drawText(frame, Qt::AlignCenter, ui::singleLineText(title_));
    });
    // A state read as text. It is no Tab stop, but it keeps the keyboard when the control the
    // user pressed beside it goes away, so it shows the ring then.
    ui::exposeText(this, [this] { return title_; });
    ui::registerFocusRing(this, ui::RingShape::capsule());
}

void SettingsStatusPill::setContent(const QString& title, SettingsPillStyle style)
{
    if (title == title_ && style == style_) {
        return;
    }
    title_ = title;
    style_ = style;
    // Said when the keyboard rests on the pill: the outcome of what the user just pressed.
    ui::notifyAccessibleName(this);
    refresh();
}

} // namespace vellomark
