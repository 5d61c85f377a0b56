#pragma once

#include "Core/AppSettings.h"
#include "Core/ShortcutKeyToken.h"
#include "UI/LanguageSource.h"

#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QBoxLayout;
class QLayout;
class QComboBox;

namespace vellomark {

namespace ui {
class TextLabel;
}

// The top band of the Today page: the title "Today Todo" over a subtitle with the date and the
// pending and overdue counts on the left; on the right the capture button with the capture hot
// key's keycaps, the demo flight button over the sort menu, and the button that creates a
// task. The title block gives way first when the window is narrow. It changes nothing itself:
// every control calls its callback.
class TodayHeader : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onCapture;
        std::function<void()> onDemoFlight;
        std::function<void(DefaultTodaySortMode)> onSortChosen;
        std::function<void()> onCreate;
    };

    TodayHeader(ui::LanguageSource& language, Callbacks callbacks, QWidget* parent = nullptr);

    // "<weekday, month day> · <n> pending[ · <m> overdue]" in English, the same in Chinese with
    // the date as "<M>月<d>日<weekday>"; the date is `now`'s day in `zone`.
    static QString todaySubtitle(const AppCopy& copy, const QDateTime& now, qsizetype pending,
                                 qsizetype overdue, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The sort menu's label of a mode.
    static QString sortModeLabel(DefaultTodaySortMode mode, const AppCopy& copy);

    void setCounts(const QDateTime& now, qsizetype pending, qsizetype overdue);
    void setSortMode(DefaultTodaySortMode mode);
    void setHotKey(const CaptureHotKey& hotKey);

    QString subtitleText() const;
    QList<ShortcutKeyToken> hotKeyTokens() const { return tokens_; }
    ui::TextLabel* titleLabel() const { return title_; }
    ui::TextLabel* subtitleLabel() const { return subtitle_; }
    QAbstractButton* captureButton() const;
    QAbstractButton* demoButton() const { return demo_; }
    QComboBox* sortMenu() const;
    // What the sort menu shows: the chosen order's label, ending in "…" when it does not fit the
    // menu's width; the whole label is then its tool tip (and always its value for a screen reader).
    QString sortMenuText() const;
    // Where that text is drawn, in the menu's coordinates.
    QRect sortMenuTextRect() const;
    QAbstractButton* createButton() const { return create_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class CaptureButton;
    class KeyChord;
    class SortMenu;

    void refreshTexts();
    // The controls sit beside the titles while both fit on one row, under them otherwise.
    void placeControls();

    ui::LanguageSource& language_;
    Callbacks callbacks_;
    QDateTime now_;
    qsizetype pending_ = 0;
    qsizetype overdue_ = 0;
    DefaultTodaySortMode sortMode_ = DefaultTodaySortMode::Priority;
    QList<ShortcutKeyToken> tokens_;
    ui::TextLabel* title_ = nullptr;
    ui::TextLabel* subtitle_ = nullptr;
    QBoxLayout* row_ = nullptr;
    QLayout* controls_ = nullptr;
    CaptureButton* capture_ = nullptr;
    QAbstractButton* demo_ = nullptr;
    SortMenu* sort_ = nullptr;
    QAbstractButton* create_ = nullptr;
};

} // namespace vellomark
