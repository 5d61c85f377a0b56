#include "Settings/SettingsStatusPill.h"

#include "Settings/SettingsTheme.h"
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
}

void SettingsStatusPill::setContent(const QString& title, SettingsPillStyle style)
{
    if (title == title_ && style == style_) {
        return;
    }
    title_ = title;
    style_ = style;
    setAccessibleName(title);
    refresh();
}

} // namespace vellomark
