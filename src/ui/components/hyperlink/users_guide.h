#pragma once
// The online user's guide: the one address that the Help menu and the
// dialogs' Help buttons open. The address is a setting of the build
// (VC_USERS_GUIDE_ADDRESS); only an http or https address counts, so that a
// build setting can never make Help open a file, a program or a mail. Without
// one, Help stays disabled everywhere. The guide opens through the link
// opener, as one URL handed to the desktop.
//
// The program's guide is reached through ProgramUsersGuide; a test installs
// its own for a scope (ScopedUsersGuide). User-interface thread only.
#include "ui/components/hyperlink/link_opener.h"

#include <QString>

class Prompter;
class QPushButton;
class QWidget;

class UsersGuide
{
public:
    // The opener outlives the guide.
    explicit UsersGuide(QString address, LinkOpener& opener = DefaultLinkOpener());

    const QString& Address() const { return address_; }
    // An http or https address is set.
    bool IsAvailable() const { return available_; }
    // Opens the guide; an OpenLink result (kOpenLinkNotWebOrMail when no
    // usable address is set, and then nothing is opened).
    int Open() const;

private:
    QString address_;
    LinkOpener& opener_;
    bool available_;
};

// The address the build sets (empty when it sets none).
QString BuildUsersGuideAddress();

// The guide the program's menus and dialogs open.
const UsersGuide& ProgramUsersGuide();

// Makes a guide the program's for its lifetime, restoring the previous one after.
class ScopedUsersGuide
{
public:
    explicit ScopedUsersGuide(const UsersGuide& guide);
    ~ScopedUsersGuide();
    ScopedUsersGuide(const ScopedUsersGuide&) = delete;
    ScopedUsersGuide& operator=(const ScopedUsersGuide&) = delete;

private:
    const UsersGuide* previous_;
};

// Opens the guide; a failure shows "Unable to open hyperlink:" and the reason
// (through the prompter, or the program's message box without one).
void OpenUsersGuide(QWidget* parent, const UsersGuide& guide, Prompter* prompter = nullptr);

// A dialog's Help button: enabled exactly when the program's guide is
// available; a click opens it.
void ConnectHelpButton(QPushButton& button, Prompter* prompter = nullptr);
