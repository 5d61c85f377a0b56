/*
 * Shows the diagnostics report as a grid and copies it as text. The constructor builds the fixed
 * parts, and rebuild() fills in the rest: store signals, the language callback and a successful
 * copy all lead there. The report it makes is kept in report_, so copyReport() copies the same
 * values the grid shows.
 */
#include "MainWindow/DiagnosticsView.h"

#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/RootTheme.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vellomark {

// An empty copyText is replaced by copyToClipboard(), so copyReport() can call copyText_ without
// testing it. A caller can pass its own function to send the text elsewhere.
DiagnosticsView::DiagnosticsView(TaskStore& taskStore, LocalSettingsStore& settingsStore,
                                 DiagnosticsReporter reporter, PrivacyLogger logger,
                                 ui::LanguageSource& language, CopyText copyText, QWidget* parent)
    : QWidget(parent), taskStore_(taskStore), settingsStore_(settingsStore), reporter_(reporter),
      logger_(std::move(logger)), language_(language),
      copyText_(copyText ? std::move(copyText) : CopyText(&DiagnosticsView::copyToClipboard))
{
    setObjectName(QStringLiteral("diagnostics.view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title =
        new ui::TextLabel(ui::systemFont(26, ui::FontWeight::semibold), RootTheme::primaryText(), 1, this);
    title->setText([](const AppCopy& copy) { return copy.pick("Diagnostics", "诊断"); }, language_);
    auto* subtitle = new ui::TextLabel(ui::systemFont(13), RootTheme::secondaryText(), 0, this);
    subtitle->setText(
        [](const AppCopy& copy) { return copy.pick("Privacy-safe internal status", "隐私安全的内部状态"); },
        language_);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    // Created without text; rebuild() sets its text, accessible name and symbol.
    copy_ = new VellomarkModalButton(VellomarkModalButtonStyle::bordered(), QString(), this);
    header->addWidget(copy_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    connect(copy_, &QAbstractButton::clicked, this, &DiagnosticsView::copyReport);

    // The rows have a widget and layout of their own, so rebuild() can empty the grid without
    // touching the header or the note.
    grid_ = new QWidget(this);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setHorizontalSpacing(20);
    gridLayout_->setVerticalSpacing(12);
    column->addWidget(grid_, 0, Qt::AlignLeft);

    auto* note = new ui::TextLabel(ui::systemFont(12), RootTheme::secondaryText(), 0, this);
    note->setText(
        [](const AppCopy& copy) {
            return copy.pick(
                "Diagnostics never include task bodies, OCR raw text, screenshot paths, API keys, tokens, "
                "or user identifiers.",
                "诊断信息不会包含任务正文、OCR 原文、截图路径、API Key、token 或用户标识。");
        },
        language_);
    column->addWidget(note);
    column->addStretch(1);

    // Either signal replaces the whole grid, because the report is always made as a whole.
    connect(&taskStore_, &TaskStore::tasksChanged, this, &DiagnosticsView::rebuild);
    connect(&settingsStore_, &LocalSettingsStore::settingsChanged, this, &DiagnosticsView::rebuild);
    // The fixed labels got a text function and the language source, but the grid and the button
    // hold plain strings and need a rebuild to change language.
    ui::applyLanguage(
        this, [this](const AppCopy&) { rebuild(); }, language_);
}

bool DiagnosticsView::copyToClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->clear();
    clipboard->setText(text);
    // setText() returns nothing, so reading the text back is how a failed write is noticed.
    return clipboard->text() == text;
}

void DiagnosticsView::copyReport()
{
    // Uses the report built last and does not make a new one. On failure the button keeps its
    // present look, and only a fixed event name is logged, not the text.
    if (!copyText_(report_.asText())) {
        logger_.error(QStringLiteral("diagnostics_copy_failed"));
        return;
    }
    // Set before rebuild(), which chooses the button's text, name and symbol from it.
    copied_ = true;
    rebuild();
    logger_.info(QStringLiteral("diagnostics_copied"));
}

void DiagnosticsView::rebuild()
{
    const AppCopy copy = language_.copy();
    report_ = reporter_.makeReport(taskStore_, settingsStore_, copy);
    // The cast holds because the constructor stores a VellomarkModalButton in copy_.
    auto* button = static_cast<VellomarkModalButton*>(copy_);
    button->setText(copied_ ? copy.pick("Copied", "已复制") : copy.pick("Copy", "复制"));
    button->setAccessibleName(copied_ ? copy.pick("Diagnostics report copied", "诊断报告已复制")
                                      : copy.pick("Copy diagnostics report", "复制诊断报告"));
    button->setSymbol(copied_ ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    // The two labels differ in width, so the layout has to ask for the size again.
    button->updateGeometry();

    // Taking an item shifts the others down, so index 0 is right each time until the layout is
    // empty and gives null.
    while (QLayoutItem* item = gridLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() acts only once control is back in the event loop; without hiding, the
            // old cells could show together with the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item to the caller, and deleting it does not delete its widget, which
        // is why both are released.
        delete item;
    }
    int row = 0;
    for (const DiagnosticsItem& item : report_.items) {
        // Symbol and title share one parent widget, so they fill a single grid cell and are
        // deleted with it on the next rebuild. The value is a cell of its own, which keeps the
        // second column aligned.
        auto* label = new QWidget(grid_);
        auto* labelRow = new QHBoxLayout(label);
        labelRow->setContentsMargins(0, 0, 0, 0);
        labelRow->setSpacing(6);
        labelRow->addWidget(new ui::SymbolView(item.systemImage, 13, RootTheme::secondaryText(),
                                               ui::FontWeight::regular, QSize(18, 18), label));
        auto* title = new ui::TextLabel(ui::systemFont(13), RootTheme::secondaryText(), 1, label);
        title->setText(item.title);
        labelRow->addWidget(title);
        auto* value =
            new ui::TextLabel(ui::systemFont(13, ui::FontWeight::regular, ui::FontDesign::monospaced),
                              RootTheme::primaryText(), 1, grid_);
        value->setText(item.value);
        gridLayout_->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        gridLayout_->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    }
}

} // namespace vellomark
