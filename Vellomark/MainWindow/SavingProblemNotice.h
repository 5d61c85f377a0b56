#pragma once

#include "Core/LocalStoreSavingProblem.h"
#include "Platform/SettingsFileProblem.h"
#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

namespace ui {
class SymbolButton;
class TextLabel;
} // namespace ui

// The bar at the top of the main window that tells the user their tasks, or their settings,
// are not being saved. It shows while the local store reports a saving problem or the
// settings are not kept, says it once (closing it keeps it closed until either problem
// changes to another one, or comes back after saving worked again) and follows the
// interface language. Each problem is a line of its own, which a screen reader hears as an
// alert once as it appears on the screen (not when it is drawn again in another language or
// the window is shown again); the close button is named for it.
class SavingProblemNotice final : public QWidget {
    Q_OBJECT

public:
    explicit SavingProblemNotice(ui::LanguageSource& language, QWidget* parent = nullptr);

    // The store's current problem; `None` hides the bar.
    void setProblem(LocalStoreSavingProblem problem);
    // The store's file, named by the problems the user has to act on.
    void setFile(const QString& file);
    // Why the settings are not kept (Kind::None while they are), and the settings file.
    void setSettingsProblem(const SettingsFileProblem& problem, const QString& settingsFile);
    LocalStoreSavingProblem problem() const { return problem_; }
    // The text shown now (empty while hidden).
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // One problem's line, and whether a screen reader is yet to hear it.
    struct Line {
        ui::TextLabel* label = nullptr;
        bool untold = false;
    };

    ui::TextLabel* makeLine(ui::TextProvider text);
    // The line's text changed: it is news when `appeared`, else a new name for what was told.
    void lineChanged(Line& line, bool appeared);
    void refresh();
    // Alerts a screen reader to each line not told yet, once it is on the screen.
    void tellNewLines();

    ui::LanguageSource& language_;
    Line storeLine_;
    Line settingsLine_;
    ui::SymbolButton* close_ = nullptr;
    LocalStoreSavingProblem problem_ = LocalStoreSavingProblem::None;
    QString file_;
    SettingsFileProblem settingsProblem_;
    QString settingsFile_;
    bool dismissed_ = false;
};

} // namespace vellomark
