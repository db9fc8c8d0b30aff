#pragma once
// Asked when the user dismisses a notification balloon: should balloons of
// that kind still show? "&Don't Display Balloons" answers IDOK (stop
// showing them), "Display &Balloons" IDCANCEL; the caller records the
// choice. Registered, so that it brings the main window forward and closes
// with the session (-2).
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"

class QLabel;

inline constexpr int kIdBalloonQuestion = 1330;

class BalloonDismissDialog : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    // The description completes "notifying you that ...".
    BalloonDismissDialog(QWidget* main_window, const QString& description);

protected:
    void OnInitDialog() override;

private:
    QString description_;
    QLabel* question_;
};
