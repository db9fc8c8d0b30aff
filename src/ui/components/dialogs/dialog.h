#pragma once
// The base of the program's dialogs. DoModal opens the dialog the way every
// dialog expects: the window is open, a registered dialog that was killed
// meanwhile ends at once with -2, OnInitDialog prepares the content before
// anything is shown, and a dialog ended there returns without showing. Every
// way of closing passes OnOK or OnCancel (OK button, Enter, Escape, the
// window's close button), so a dialog decides in one place.
//
// Each time it is shown the dialog grows to what its texts need at the font
// in use, scrolling beyond the screen's available area, and opens centred
// over the window that owns it (dialog_placement.h), unless it was placed
// before it showed (a restored placement).
//
// Results: kIdOk, kIdCancel, a dialog's own values, kKilledResult.
#include <QDialog>

class RegisteredPopup;

class Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget* parent = nullptr);

    int DoModal();
    void EndDialog(int result) { done(result); }
    // From the start of DoModal to its end, or while shown without it.
    bool IsWindowOpen() const;

    // The registration record that asks at opening whether the dialog was
    // killed; set by the record itself.
    void SetRegistration(RegisteredPopup* registration) { registration_ = registration; }

    // The shared option of dialogs that must not close on Enter: OK does
    // nothing and the dialog ends through its other buttons only.
    void SetEnterDoesNotClose() { enter_closes_ = false; }

    void done(int result) override;
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    virtual void OnInitDialog() {}
    virtual void OnOK();
    virtual void OnCancel();

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    RegisteredPopup* registration_ = nullptr;
    bool opening_ = false;
    bool ended_while_opening_ = false;
    bool enter_closes_ = true;
};
