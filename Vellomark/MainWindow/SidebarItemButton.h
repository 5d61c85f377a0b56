#pragma once

#include "MainWindow/Core/MainWindowSection.h"

#include <QAbstractButton>

namespace vellomark {

// One section of the sidebar: the section's symbol and title on a rounded background that
// is tinted with the accent while selected, or greyed while the pointer is over it.
class SidebarItemButton final : public QAbstractButton {
    Q_OBJECT

public:
    SidebarItemButton(MainWindowSection item, QWidget* parent = nullptr);

    MainWindowSection item() const { return item_; }
    // The title shown and read out.
    void setTitle(const QString& title);
    QString title() const { return text(); }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }
    // The background drawn now (transparent when none).
    QColor backgroundFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    MainWindowSection item_;
    bool selected_ = false;
    bool hovering_ = false;
};

} // namespace vellomark
