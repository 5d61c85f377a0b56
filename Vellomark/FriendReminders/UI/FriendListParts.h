#pragma once

#include "FriendReminders/Core/FriendContactFilter.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/VellomarkModalShell.h"

#include <QAbstractButton>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QPainter;

namespace vellomark {

// The shared parts of the friend page's two lists (contacts and records) and their modals.

namespace ui {
class TextLabel;
}

// The frame metrics of both full-list modals.
VellomarkModalShellLayout friendListModalLayout();

// A cell of a fixed width holding `content` at the given alignment, centred vertically.
QWidget* friendListCell(QWidget* content, int width, Qt::Alignment alignment, QWidget* parent);
// A cell `width` wide that gives up to three fifths of it (down to `minimum` when given) when
// the table is narrower than its columns; a header and its rows size such a column alike, so
// they stay aligned. The content fills the cell, or keeps its own width at `alignment` when
// one is given.
QWidget* friendFlexibleListCell(QWidget* content, int width, QWidget* parent, int minimum = -1,
                                Qt::Alignment alignment = {});
// A one-line text of a row, shown literally (line breaks become spaces).
ui::TextLabel* friendListText(const QString& text, qreal size, ui::FontWeight weight, const QColor& color,
                              QWidget* parent, ui::FontDesign design = ui::FontDesign::standard);
// A small coloured button of a row ("Accept", "Withdraw", ...) that calls `action`.
QAbstractButton* friendMiniButton(const char* english, const char* chinese, const QColor& color,
                                  std::function<void()> action, QWidget* parent);
// A column title of a list header: plain grey text in the panels, the modal title look in the
// modals.
ui::TextLabel* friendListHeaderTitle(bool modal, ui::TextProvider title, QWidget* parent);
// A header's tinted band (modals only) and its bottom hairline.
void paintFriendListHeader(QPainter& painter, const QRect& rect, bool modal);
// The footer of both list modals: Refresh (ghost, with its symbol) and Close (primary) at the
// two ends of `row`, where a caller may put more between them.
struct FriendListModalFooter {
    QWidget* view = nullptr;
    QHBoxLayout* row = nullptr;
    QAbstractButton* refresh = nullptr;
    QAbstractButton* close = nullptr;
};
FriendListModalFooter makeFriendListModalFooter();

// A row's bottom hairline, starting `indent` points from the leading edge.
void paintFriendListRowHairline(QPainter& painter, const QRect& rect, int indent);
// A modal row's faint accent fill while the pointer is over it.
void paintFriendListRowHover(QPainter& painter, const QRect& rect, bool hovering);

// A filter chip of the friend lists: a bold title, accent on a faint accent fill while it is
// the current filter, grey otherwise (on a faint grey fill in the modals).
class FriendListChip : public QAbstractButton {
    Q_OBJECT

public:
    enum class Size { panel, modal };

    explicit FriendListChip(Size size, QWidget* parent = nullptr);

    void setChip(const QString& title, bool isCurrent);
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Size size_;
    bool current_ = false;
};

// The five contact filter chips, added to `row` in order; a click calls `onSelect` with the
// chip's filter. showFriendContactChips() writes their titles (with the counts) and marks the
// current one.
QList<FriendListChip*> addFriendContactChips(QBoxLayout* row, FriendListChip::Size size, QWidget* parent,
                                             std::function<void(FriendContactFilter)> onSelect);
void showFriendContactChips(const QList<FriendListChip*>& chips, FriendContactFilter current,
                            const QList<FriendConnection>& contacts, const QList<FriendConnection>& requests);

// The "View all" link under a friend list: a bold accent text, an optional second text and a
// chevron, centred over the full width.
class FriendViewAllLink : public QAbstractButton {
    Q_OBJECT

public:
    explicit FriendViewAllLink(QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& detail = QString());
    QString detail() const { return detail_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString detail_;
};

} // namespace vellomark
