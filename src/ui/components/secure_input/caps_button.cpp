/*
 * Mirrors the keyboard's lock state in a check box by watching the application's key releases. A
 * release in the button's own window sets a value shared by the whole program, and Refresh copies
 * that value into the mark, also just before the box is shown. A button whose platform does not
 * report the lock installs no filter and neither reads nor writes the shared value.
 */
#include "ui/components/secure_input/caps_button.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {

// Key events reach the focused field, not the check box: the last state seen
// anywhere in the program is what a newly opened window shows.
std::optional<bool> g_last_caps_lock;

bool platform_reports_caps_lock()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

CcapsButton::CcapsButton(const QString& text, QWidget* parent)
    : CcapsButton(text, platform_reports_caps_lock(), parent)
{}

CcapsButton::CcapsButton(const QString& text, bool native_modifiers_report_caps_lock, QWidget* parent)
    : QCheckBox(text, parent), reports_caps_lock_(native_modifiers_report_caps_lock)
{
    // A click on the box must not take the focus from the field being typed in.
    setFocusPolicy(Qt::NoFocus);
    setEnabled(reports_caps_lock_);
    if (reports_caps_lock_)
        qApp->installEventFilter(this);
}

CcapsButton::~CcapsButton()
{
    if (reports_caps_lock_)
        qApp->removeEventFilter(this);
}

std::optional<bool> CcapsButton::LastKnownCapsLock() const
{
    return reports_caps_lock_ ? g_last_caps_lock : std::nullopt;
}

void CcapsButton::UpdateFromKeyEvent(const QKeyEvent& event)
{
    if (!reports_caps_lock_)
        return;
    // Only the lock bit counts: modifiers of 0x12 give true, 0x10 gives false.
    g_last_caps_lock = (event.nativeModifiers() & kX11LockMask) != 0;
    Refresh();
}

void CcapsButton::Refresh()
{
    setChecked(LastKnownCapsLock().value_or(false));
}

void CcapsButton::nextCheckState()
{
    // The mark follows the keyboard only.
}

bool CcapsButton::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees events for every object, so the type and the
    // window are tested before the casts are used. The event is only observed and still reaches
    // its field.
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window())
        UpdateFromKeyEvent(*static_cast<QKeyEvent*>(event));
    return QCheckBox::eventFilter(watched, event);
}

void CcapsButton::showEvent(QShowEvent* event)
{
    Refresh();
    QCheckBox::showEvent(event);
}
