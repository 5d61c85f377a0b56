#pragma once

#include <QPainterPath>
#include <QWidget>

namespace vellomark {

namespace ui {
class LanguageSource;
} // namespace ui

// The island's window: frameless, above other windows on every workspace, out of task bars,
// and never taking the keyboard focus. Only the island's outline takes pointer input; the
// rest of the panel lets clicks through to the windows below. Without a compositing manager
// the window is shaped to the outline, so its transparent margins never show as black.
// It stays above the application's flights and ordinary windows: when one of them is shown
// over it, the island is put back on top. A screen reader finds it as the status island, in
// the interface language.
class StatusIslandPanel final : public QWidget {
    Q_OBJECT
public:
    StatusIslandPanel(bool translucent, ui::LanguageSource& language);

    bool isTranslucent() const { return translucent_; }
    // The island's outline in the panel's coordinates: where the panel takes input (and,
    // when shaped, what it shows).
    void setIslandOutline(const QPainterPath& outline);
    QRegion inputRegion() const { return inputRegion_; }
    // Shows the panel without activating it, marking it as a desktop panel first.
    void present();
    // Puts the island above every shown window of the application that ranks below it.
    void raiseAboveLowerWindows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyRegions();
    bool coversWhenShown(const QWidget* window) const;

    bool translucent_;
    bool marked_ = false;
    QRegion inputRegion_;
};

} // namespace vellomark
