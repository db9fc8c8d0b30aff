#pragma once
// The registration a dialog, property sheet or wizard carries while it exists
// (as a member or an extra base, constructed after the window object): listed
// in the installed PopupRegistry from construction to destruction, and killed
// by the main window when the session ends.
//
// Kill ends a running modal loop with -2, closes the window and marks the
// pop-up killed; a pop-up killed before it opened ends with -2 at opening
// without showing anything (Dialog::DoModal asks GetKilled first).
//
// A wizard is killed like a sheet: its modal loop ends with -2 at once,
// without the checks its current page makes before Finish.
//
// Fatal: constructing one while no registry is installed, a null dialog,
// sheet or wizard, and asking a dialog that was not killed whether it was, while its
// window is not open.
class CbmpPropertySheetFixedSize;
class Dialog;
class PropertySheet;

class RegisteredPopup
{
public:
    RegisteredPopup();
    virtual ~RegisteredPopup();
    RegisteredPopup(const RegisteredPopup&) = delete;
    RegisteredPopup& operator=(const RegisteredPopup&) = delete;

    virtual bool GetKilled();
    virtual void Kill() = 0;
    virtual void MarkKilled();

protected:
    bool killed() const { return killed_; }

private:
    bool killed_ = false;
};

class RegisteredDialog : public RegisteredPopup
{
public:
    // With bring_to_front set, opening the dialog raises the main window it
    // belongs to and restores it when it is minimised.
    RegisteredDialog(Dialog* dialog, bool bring_to_front);

    bool GetKilled() override;
    void Kill() override;

private:
    void BringMainWindowToFront();

    Dialog* dialog_;
    bool bring_to_front_;
};

class RegisteredPropertySheet : public RegisteredPopup
{
public:
    explicit RegisteredPropertySheet(PropertySheet* sheet);

    void Kill() override;

private:
    PropertySheet* sheet_;
};

class RegisteredWizard : public RegisteredPopup
{
public:
    explicit RegisteredWizard(CbmpPropertySheetFixedSize* wizard);

    void Kill() override;

private:
    CbmpPropertySheetFixedSize* wizard_;
};
