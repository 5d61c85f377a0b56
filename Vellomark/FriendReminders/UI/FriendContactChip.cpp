/*
 * Builds a small chip with a contact's name and a remove button on a rounded, faintly dark
 * background. The chip does not remove itself: a click only calls the function it was given, and
 * the owner does the rest.
 */
#include "FriendReminders/UI/FriendContactChip.h"

#include "Core/OutsideText.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/Shapes.h"
#include "UI/SymbolButton.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vellomark {

// The contact is read only during construction, so a later change of its name does not reach the
// chip.
FriendContactChip::FriendContactChip(const FriendConnection& contact, std::function<void()> onRemove,
                                     QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(26);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 0, 9, 0);
    row->setSpacing(6);
    auto* name =
        new ui::TextLabel(ui::systemFont(13, ui::FontWeight::bold), RootTheme::primaryText(), 1, this);
    name->setText(ui::singleLineText(isolatedText(contact.displayName)));
    name->setShowsFullTextToolTip(true);
    name->setMaximumWidth(160);
    row->addWidget(name, 0, Qt::AlignVCenter);
    auto* remove = new ui::SymbolButton(QStringLiteral("xmark"), 10, ui::FontWeight::bold,
                                        RootTheme::primaryText(), QSize(14, 14), this);
    remove_ = remove;
    // Keeps its own copy of the name, because the contact is only a reference that may be gone
    // when the text is asked for.
    ui::setAccessibleText(remove, [name = contact.displayName](const AppCopy& copy) {
        return ui::actionOn(copy.pick("Remove", "移除"), name);
    });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    connect(remove, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] {
        // Calling an empty std::function would throw, so a chip without a handler ignores the
        // click.
        if (onRemove) {
            onRemove();
        }
    });
}

void FriendContactChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A radius of 6 at the fixed height of 26 leaves straight sides; a full capsule would need 13.
    painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), 6), ui::blackAt(0.055));
}

} // namespace vellomark
