#pragma once
// The "Local" page: the e-mail transport with its SMTP server and the sounds
// of a new document, message and chat. Its values are the options' local
// part, kept in this machine's profile; none of them travels to the server.
//
// Each sound offers "no sound", "play default sound" and "play custom sound";
// Test plays the built-in sound or the chosen file (only a regular file, and
// only when the program has audio; otherwise "Unable to play sound."), Browse
// picks a WAV file. Neither reports a change; a path put into the edit does.
//
// Leaving the page: SMTP needs a server name, and a custom sound a file.
#include "ui/users/options/options_property_page.h"

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vc::users {

class COptionsPageLocal : public COptionsPropertyPage
{
    Q_OBJECT

public:
    // The sound choice's item data.
    enum SoundChoice { kNoSound = 0, kDefaultSound = 1, kCustomSound = 2 };

    COptionsPageLocal(COptionsTabDlg& sheet, COptions& options);
    ~COptionsPageLocal() override;

    bool Validate() override;
    void OnOK() override;

    // The Test and Browse buttons of a sound row (0 document, 1 message, 2 chat).
    void OnTest(int row);
    void OnBrowse(int row);

protected:
    void FillControls() override;

private:
    struct SoundControls
    {
        QComboBox* choice = nullptr;
        QLineEdit* path = nullptr;
        QPushButton* test = nullptr;
        QPushButton* browse = nullptr;
    };

    void BuildControls();
    void EnableSmtpServer();
    void EnableSoundRow(int row);
    int ChoiceOf(int row) const;

    QRadioButton* mapi_;
    QRadioButton* smtp_;
    QLineEdit* smtp_server_;
    std::array<SoundControls, 3> sounds_{};
};

} // namespace vc::users
