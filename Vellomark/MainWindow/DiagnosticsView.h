#pragma once

#include "Core/PrivacyLogger.h"
#include "MainWindow/Core/DiagnosticsReporter.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QGridLayout;

namespace vellomark {

class LocalSettingsStore;
class TaskStore;

namespace ui {
class LanguageSource;
}

// The Diagnostics page: the privacy-safe report as a grid of titles and values, and a button
// that copies its text form to the clipboard. The report is built anew whenever the tasks,
// the settings or the language change.
class DiagnosticsView final : public QWidget {
    Q_OBJECT

public:
    // Puts the text on the clipboard; true when the clipboard holds it afterwards.
    using CopyText = std::function<bool(const QString& text)>;

    DiagnosticsView(TaskStore& taskStore, LocalSettingsStore& settingsStore, DiagnosticsReporter reporter,
                    PrivacyLogger logger, ui::LanguageSource& language, CopyText copyText = {},
                    QWidget* parent = nullptr);

    // The report shown now (the one the copy button copies).
    const DiagnosticsReport& report() const { return report_; }
    // Set once a copy reached the clipboard; stays set while the page lives.
    bool copied() const { return copied_; }
    void copyReport();
    QAbstractButton* copyButton() const { return copy_; }

    // The general clipboard.
    static bool copyToClipboard(const QString& text);

private:
    void rebuild();

    TaskStore& taskStore_;
    LocalSettingsStore& settingsStore_;
    DiagnosticsReporter reporter_;
    PrivacyLogger logger_;
    ui::LanguageSource& language_;
    CopyText copyText_;
    DiagnosticsReport report_;
    bool copied_ = false;
    QAbstractButton* copy_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
};

} // namespace vellomark
