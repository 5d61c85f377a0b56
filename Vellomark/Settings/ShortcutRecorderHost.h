#pragma once

#include "Settings/Core/ShortcutRecorderKeys.h"

#include <QWidget>

#include <functional>

class QKeyEvent;

namespace vellomark {

// The shortcut pane's invisible key catcher. While recording it watches every key press of
// the application (an application event filter, so the window's own shortcuts do not fire)
// and turns the first acceptable chord into a capture hot key: Escape, whatever the
// modifiers, cancels; Tab and Shift+Tab cancel and move the focus on as usual; a chord
// without Super, Alt or Ctrl rings the desktop bell and reports an invalid key; a modifier
// key pressed on its own is only part of a chord being held and is passed over. It never
// takes the focus. `disappeared` fires when it is hidden (pane switch, window closed).
class ShortcutRecorderHost : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const CaptureHotKey&)> onCapture;
        std::function<void()> onInvalid;
        std::function<void()> onCancel;
    };

    explicit ShortcutRecorderHost(QWidget* parent = nullptr);
    ~ShortcutRecorderHost() override;

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    // Installs or removes the key watch.
    void setRecording(bool recording);
    bool isRecording() const { return recording_; }
    bool isWatchingKeys() const { return watching_; }

    // What a press does while recording; true when it was consumed.
    bool handleKeyPress(const RecordedKeyPress& press, bool isEscape);
    // A Qt key event in the numbering of stored hot keys.
    static RecordedKeyPress recordedPress(const QKeyEvent& event);
    // Whether `event` ends the recording and goes on to move the focus (Tab, Shift+Tab).
    static bool leavesRecording(const QKeyEvent& event);

signals:
    void disappeared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void installWatch();
    void removeWatch();

    Callbacks callbacks_;
    bool recording_ = false;
    bool watching_ = false;
};

} // namespace vellomark
