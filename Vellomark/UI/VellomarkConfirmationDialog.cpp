/*
 * Builds a confirmation card, presents it as a sheet over the asker's window and turns whatever
 * closes it into at most one answer. present() makes the card with its labels and buttons, then
 * gives it to the sheet presenter and listens for an interactive dismissal. Button clicks, that
 * dismissal and dismiss() all end in answer(), which guards against a second answer, closes the
 * sheet, emits finished() and then runs the chosen action. The sheet pointer is set only after
 * construction, so answer() tests it before use.
 */
#include "UI/VellomarkConfirmationDialog.h"

#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/DecorationUnderlay.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/SheetPresenter.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellomark {

namespace {

constexpr int kWidth = 360;
constexpr int kPadding = 24;
constexpr qreal kCornerRadius = 18;

// A ghost button whose label is drawn in the danger colour.
VellomarkModalButtonLook destructiveLook(const VellomarkModalButtonState& state)
{
    // Starts from the ghost look, so scale, pressed fill and opacity follow that style and only
    // the colours set below differ.
    VellomarkModalButtonLook look = VellomarkModalGhostButtonStyle::look(state);
    look.labelColor =
        state.enabled ? VellomarkTheme::danger() : ui::withOpacity(VellomarkTheme::danger(), 0.44);
    // A pressed button usually has the pointer over it too, so the press is excluded here;
    // otherwise the red hover tint would replace the ghost style's pressed fill.
    if (state.enabled && state.hovering && !state.pressed) {
        look.fill = ui::withOpacity(VellomarkTheme::danger(), 0.08);
        look.outline = ui::withOpacity(VellomarkTheme::danger(), 0.28);
    }
    return look;
}

} // namespace

VellomarkConfirmationDialog* VellomarkConfirmationDialog::present(QWidget* asker, ui::TextProvider title,
                                                                  Action destructive, Action cancel,
                                                                  ui::LanguageSource& language)
{
    // The null message converts to an empty provider, which the constructor tests to leave out the
    // message label.
    return present(asker, std::move(title), nullptr, std::move(destructive), std::move(cancel), language);
}

VellomarkConfirmationDialog* VellomarkConfirmationDialog::present(QWidget* asker, ui::TextProvider title,
                                                                  ui::TextProvider message,
                                                                  Action destructive, Action cancel,
                                                                  ui::LanguageSource& language)
{
    if (asker == nullptr || asker->window() == nullptr) {
        return nullptr;
    }
    auto* dialog = new VellomarkConfirmationDialog(std::move(title), std::move(message),
                                                   std::move(destructive), std::move(cancel), language);
    // The card is made before the sheet so that the way back gets the first focus.
    dialog->sheet_ = ui::SheetPresenter::present(asker->window(), dialog);
    // With the dialog as context object, the connection ends when the dialog is destroyed, so the
    // captured pointer is not used after that. A dismissal that is not interactive runs no action
    // here.
    connect(dialog->sheet_, &ui::SheetPresenter::dismissed, dialog, [dialog](bool interactive) {
        if (interactive) {
            dialog->answer(dialog->cancelAction_.run); // Escape
        }
    });
    return dialog;
}

VellomarkConfirmationDialog::VellomarkConfirmationDialog(ui::TextProvider title, ui::TextProvider message,
                                                         Action destructive, Action cancel,
                                                         ui::LanguageSource& language)
    : destructiveAction_(std::move(destructive)), cancelAction_(std::move(cancel))
{
    setObjectName(QStringLiteral("vellomarkConfirmationDialog"));
    // The buttons' backgrounds are drawn on this card, not under it.
    ui::DecorationUnderlay::markAsDecorationSurface(this);
    setFixedWidth(kWidth);
    // A screen reader hears the question as the dialog's name and the message as its text.
    ui::setAccessibleText(this, title, message, language);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(20);
    title_ =
        new ui::TextLabel(ui::systemFont(17, ui::FontWeight::bold), VellomarkTheme::primaryText(), 0, this);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setText(std::move(title), language);
    if (message) {
        // The question and its message read as two parts: 8 points apart, the message smaller
        // and in the secondary colour.
        auto* texts = new QVBoxLayout();
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(8);
        texts->addWidget(title_);
        message_ = new ui::TextLabel(ui::systemFont(13), VellomarkTheme::secondaryText(), 0, this);
        message_->setAlignment(Qt::AlignHCenter);
        message_->setText(std::move(message), language);
        texts->addWidget(message_);
        column->addLayout(texts);
    } else {
        column->addWidget(title_);
    }

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* cancelButton = new VellomarkModalButton(VellomarkModalButtonKind::ghost, QString(), this);
    // The titles are read from the members, because the constructor's parameters were already
    // moved into them.
    cancelButton->setLocalizedText(cancelAction_.title, language);
    auto* destructiveButton = new VellomarkModalButton(
        VellomarkModalButtonStyle{VellomarkModalGhostButtonStyle::metrics(), &destructiveLook}, QString(),
        this);
    destructiveButton->setLocalizedText(destructiveAction_.title, language);
    for (VellomarkModalButton* button : {cancelButton, destructiveButton}) {
        // The button's own constructor sets a fixed width policy. Expanding with equal stretch
        // shares the row instead: 360 less 2 * 24 padding and 12 spacing leaves 300, so 150 each
        // while both labels fit.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button, 1);
    }
    column->addLayout(row);
    cancel_ = cancelButton;
    destructive_ = destructiveButton;
    connect(cancel_, &QAbstractButton::clicked, this, [this] { answer(cancelAction_.run); });
    connect(destructive_, &QAbstractButton::clicked, this, [this] { answer(destructiveAction_.run); });
}

QString VellomarkConfirmationDialog::title() const
{
    return title_->text();
}

QString VellomarkConfirmationDialog::message() const
{
    return message_ != nullptr ? message_->text() : QString();
}

void VellomarkConfirmationDialog::dismiss()
{
    // A null action still counts as the answer: the sheet closes and finished() is emitted, and
    // later clicks do nothing.
    answer(nullptr);
}

void VellomarkConfirmationDialog::answer(const std::function<void()>& run)
{
    if (answered_) {
        return;
    }
    // Set before the sheet is dismissed, so a signal or click that comes back here during the
    // closing returns at the test above.
    answered_ = true;
    // Close first: the action may close the view that asked, and with it this window's content.
    const std::function<void()> action = run;
    // The guarded pointer turns null if the presenter has been deleted already; the answer is then
    // still reported and its action run.
    if (sheet_ != nullptr) {
        sheet_->dismiss();
    }
    emit finished();
    // Calls the local copy, since run may refer to a member of this dialog and a slot on
    // finished() may have destroyed it.
    if (action) {
        action();
    }
}

void VellomarkConfirmationDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::paintRoundedCard(painter, QRectF(rect()), kCornerRadius, VellomarkModalTheme::surface(),
                         ui::withOpacity(VellomarkModalTheme::floatingHairline(), 0.24));
}

} // namespace vellomark
