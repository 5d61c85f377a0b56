#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace vellomark {

// One choice of a settings menu: the value it stands for and its title.
struct SettingsMenuOption {
    QVariant value;
    QString title;

    bool operator==(const SettingsMenuOption&) const = default;
};

// A two-way binding to the value a menu shows.
struct SettingsMenuSelection {
    std::function<QVariant()> get;
    std::function<void(const QVariant&)> set;
};

// The pop-up control of the settings menus. update() shows the bound value (the first
// option when none matches, without writing it) and rebuilds the items only when their
// titles changed. Choosing an item writes its value only when it differs from the bound
// one, so choosing the current option writes nothing.
class SettingsPopupButton : public QComboBox {
    Q_OBJECT
public:
    explicit SettingsPopupButton(QWidget* parent = nullptr);

    void update(SettingsMenuSelection selection, QList<SettingsMenuOption> options);
    // What choosing the item at `index` does (an index outside the options does nothing).
    void selectOption(int index);
    // How many times the items were rebuilt.
    int rebuildCount() const { return rebuilds_; }
    const QList<SettingsMenuOption>& options() const { return options_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void configure();

    SettingsMenuSelection selection_;
    QList<SettingsMenuOption> options_;
    int rebuilds_ = 0;
};

} // namespace vellomark
