/*
 * Shows a capture failure as a modal card with its message and buttons to close or start again
 * and, where they apply, to open the privacy settings or paste text. The constructor builds the
 * message label and the footer, hands both to the shell, and then registers the callback that
 * refreshes the shell's texts for a language. The buttons only call the host's actions; the view
 * neither closes itself nor starts a capture.
 */
#include "Capture/FloatingCaptureErrorView.h"

#include "Core/TelemetryClient.h"
#include "UI/Accessibility.h"
#include "UI/Fonts.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalShell.h"
#include "UI/VellomarkTheme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// Used for the first build and again by the language callback. Only the picked texts depend on the
// copy, so a language change leaves the rest of the card as it was.
VellomarkModalShellFields errorFields(const AppCopy& copy)
{
    return {copy.pick("Capture", "捕获"),
            copy.pick("Check the issue below, then retry capture.", "请处理下面的问题后重试捕获。"),
            std::nullopt,
            std::nullopt,
            VellomarkModalHeaderBadgeStyle::accent,
            std::nullopt,
            std::nullopt,
            460,
            300,
            {false},
            true,
            true,
            FloatingCaptureErrorView::cardLayout()};
}

} // namespace

// The values are matched by position, so their order must follow the declaration of the layout
// type.
VellomarkModalShellLayout FloatingCaptureErrorView::cardLayout()
{
    return {28, 24, 30, 16, 7, 25,    15,   44, 34, 15,   0.045, 30,
            26, 24, 20, 24, 0, 0.085, 0.13, 34, 18, 0.05, 18,    8};
}

FloatingCaptureErrorView::FloatingCaptureErrorView(const QString& message, bool canOpenPrivacySettings,
                                                   Actions actions, const TelemetryClient& telemetry,
                                                   ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), telemetry_(telemetry)
{
    setObjectName(QStringLiteral("floatingCaptureErrorView"));
    setAttribute(Qt::WA_NoSystemBackground);
    message_ =
        new ui::TextLabel(ui::systemFont(14, ui::FontWeight::semibold), VellomarkTheme::secondaryText(), 0);
    message_->setText(message);
    // Hands over a function that reads the label instead of a second copy of the text, so the
    // label stays the one source of the message.
    ui::exposeText(message_, [label = message_] { return label->text(); });

    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // privacy_ is assigned only in this branch, so code using it must allow for a missing button.
    if (canOpenPrivacySettings) {
        auto* privacy = new VellomarkModalButton(VellomarkModalButtonKind::ghost, QString(), footer);
        privacy->setLocalizedText(
            [](const AppCopy& copy) { return copy.pick("Open Privacy Settings", "打开隐私设置"); }, language);
        privacy->setSymbol(QStringLiteral("gearshape"));
        connect(privacy, &QAbstractButton::clicked, this,
                &FloatingCaptureErrorView::openScreenRecordingSettings);
        row->addWidget(privacy);
        privacy_ = privacy;
    }
    // The argument was moved from in the initialiser list, so the member is the one to test. A set
    // action decides that the button exists, which is why its click handler calls the action
    // without a test; the action must therefore stay set while the view lives.
    if (actions_.onPasteText) {
        auto* paste = new VellomarkModalButton(VellomarkModalButtonKind::ghost, QString(), footer);
        paste->setLocalizedText([](const AppCopy& copy) { return copy.pick("Paste Text", "粘贴文本"); },
                                language);
        paste->setSymbol(QStringLiteral("doc.on.clipboard"));
        connect(paste, &QAbstractButton::clicked, this, [this] { actions_.onPasteText(); });
        row->addWidget(paste);
        paste_ = paste;
    }
    // The stretch takes the spare width, which keeps the optional buttons at the leading edge and
    // Close and Start Capture at the trailing one.
    row->addStretch(1);
    auto* close = new VellomarkModalButton(VellomarkModalButtonKind::quiet, QString(), footer);
    close->setLocalizedText([](const AppCopy& copy) { return copy.pick("Close", "关闭"); }, language);
    auto* retry = new VellomarkModalButton(VellomarkModalButtonKind::primary, QString(), footer);
    retry->setLocalizedText([](const AppCopy& copy) { return copy.pick("Start Capture", "开始框选"); },
                            language);
    retry->setSymbol(QStringLiteral("viewfinder"));
    row->addWidget(close);
    row->addWidget(retry);
    close_ = close;
    retry_ = retry;
    // Close and Start Capture are shown whether or not the host set their actions, so both
    // handlers test first: calling an empty std::function throws.
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onClose) {
            actions_.onClose();
        }
    });
    connect(retry_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onRetry) {
            actions_.onRetry();
        }
    });

    // The shell gets a close callback of its own that ends in the same action as the Close button,
    // so the host handles both in one place.
    shell_ = new VellomarkModalShell(
        errorFields(language.copy()),
        [this] {
            if (actions_.onClose) {
                actions_.onClose();
            }
        },
        message_, footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);
    // Comes after the shell is built, since the callback uses shell_. It captures the message by
    // value because the constructor's reference may be gone when the language changes later. The
    // message is not translated: it stays as passed in, while the subtitle placed before it in the
    // accessible description follows the language.
    ui::applyLanguage(
        this,
        [this, message](const AppCopy& copy) {
            const VellomarkModalShellFields fields = errorFields(copy);
            shell_->setFields(fields);
            // The panel's dialog is described by what went wrong.
            setAccessibleDescription(fields.subtitle.value_or(QString()) + QLatin1Char('\n') + message);
        },
        language);
}

QString FloatingCaptureErrorView::message() const
{
    return message_->text();
}

// The event is recorded before the action runs, and also when the host set no action. Its source
// is a fixed word, not the message shown, so the failure's text does not enter telemetry here.
void FloatingCaptureErrorView::openScreenRecordingSettings()
{
    telemetry_.track(TelemetryEvent::PermissionScreenRecordingPrompted,
                     {{QStringLiteral("source"),
                       TelemetryProperty::publicText(QStringLiteral("floating_capture_error"))}});
    if (actions_.openScreenRecordingSettings) {
        actions_.openScreenRecordingSettings();
    }
}

} // namespace vellomark
