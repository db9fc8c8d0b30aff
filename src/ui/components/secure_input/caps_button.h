#pragma once
// A check box beside pass-phrase fields that shows whether Caps Lock is on,
// where the platform reports it: under X11 the native modifiers of every key
// event carry the lock bit. The mark is refreshed when the window opens (from
// the last key event the program saw) and on every key release in its window.
// Where the lock is not reported (Wayland, headless) the box stays unchecked
// and disabled.
//
// A click does not switch the lock: the lock belongs to the desktop; Wayland
// offers no way to set it, and X11 only one that bypasses the desktop's own
// keyboard settings.
#include <QCheckBox>

#include <optional>

class QKeyEvent;

class CcapsButton : public QCheckBox
{
    Q_OBJECT

public:
    // The X11 lock bit among an X11 key event's native modifiers.
    static constexpr quint32 kX11LockMask = 0x2;

    // The platform reports the lock unless told otherwise: only under X11.
    explicit CcapsButton(const QString& text, QWidget* parent = nullptr);
    CcapsButton(const QString& text, bool native_modifiers_report_caps_lock, QWidget* parent = nullptr);
    ~CcapsButton() override;

    // The lock as the last key event of the program reported it, if ever.
    std::optional<bool> LastKnownCapsLock() const;
    // Sets the mark from the state the key event reports.
    void UpdateFromKeyEvent(const QKeyEvent& event);
    // Sets the mark from the last known state.
    void Refresh();

protected:
    void nextCheckState() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool reports_caps_lock_;
};
