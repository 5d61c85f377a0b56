/*
 * Builds a white view with a spinner above a message. The message is also its accessible name,
 * which FloatingCapturePanel takes for the dialog, as this view has no modal sheet to supply a
 * title.
 */
#include "Capture/FloatingCaptureProgressView.h"

#include "UI/Accessibility.h"
#include "UI/ActivityIndicator.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkTheme.h"

#include <QVBoxLayout>

namespace vellomark {

FloatingCaptureProgressView::FloatingCaptureProgressView(const QString& message, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("floatingCaptureProgressView"));
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // A child widget does not paint its own background unless asked to, and the white palette
    // alone would have no effect.
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    // This stretch and the equal one at the end share the spare height, which keeps the pair
    // centred.
    column->addStretch(1);
    auto* spinner = new ui::ActivityIndicator(this, 32);
    spinner->setTint(ui::blackAt(0.85));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    message_ = new ui::TextLabel(ui::systemFont(15, ui::FontWeight::semibold), VellomarkTheme::primaryText(),
                                 1, this);
    message_->setAlignment(Qt::AlignHCenter);
    message_->setText(message);
    // The panel is named after what it is doing.
    setAccessibleName(message);
    ui::exposeText(message_, [label = message_] { return label->text(); });
    column->addWidget(message_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString FloatingCaptureProgressView::message() const
{
    return message_->text();
}

} // namespace vellomark
