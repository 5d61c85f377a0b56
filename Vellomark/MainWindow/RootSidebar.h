#pragma once

#include "MainWindow/Core/MainWindowSection.h"

#include <QList>
#include <QWidget>

namespace vellomark {

class AccountPlaneAvatar;
class SidebarItemButton;

namespace ui {
class KeyboardGroup;
class LanguageSource;
} // namespace ui

// The main window's left column, 270 points wide: the aeroplane avatar with the application
// name, then one button per sidebar section. The selection belongs to the root view: the
// sidebar shows it and asks for a new one when a button is clicked. The buttons are one
// keyboard stop: the arrow keys move between them and Space or Return selects.
class RootSidebar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 270;

    explicit RootSidebar(ui::LanguageSource& language, QWidget* parent = nullptr);

    // The selected section; one outside the sidebar's list selects no button.
    void setSelection(MainWindowSection selection);
    const QList<SidebarItemButton*>& buttons() const { return buttons_; }
    SidebarItemButton* button(MainWindowSection section) const;
    AccountPlaneAvatar* avatar() const { return avatar_; }
    ui::KeyboardGroup* keyboardGroup() const { return group_; }

signals:
    void selectionRequested(vellomark::MainWindowSection section);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<SidebarItemButton*> buttons_;
    AccountPlaneAvatar* avatar_ = nullptr;
    ui::KeyboardGroup* group_ = nullptr;
    MainWindowSection selection_ = MainWindowSection::today;
};

} // namespace vellomark
