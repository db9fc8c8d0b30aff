#pragma once
// Where Help leads: the program's own help pages (help_pages.h), one per
// area, which "&Help Topics..." and the dialogs' Help buttons open, and the
// user's guide that "&User's Guide" opens - the address the build sets
// (VC_USERS_GUIDE_URL), or without one the help pages' index. Only an http
// or https address counts as a guide, so that a build setting can never make
// Help open a program or a mail. Pages open through the link opener as file
// URLs (open_page.h), the guide as a web link (open_link.h).
//
// The program's guide is reached through ProgramUsersGuide; a test installs
// its own for a scope (ScopedUsersGuide). User-interface thread only.
#include "ui/components/hyperlink/help_pages.h"
#include "ui/components/hyperlink/link_opener.h"
#include "ui/components/ports/scoped_default.h"

#include <QString>

class Prompter;
class QPushButton;
class QWidget;

class UsersGuide
{
public:
    // The help pages are in help_folder. Without an opener, each open goes to
    // the default opener of that moment; a given opener outlives the guide.
    UsersGuide(QString address, QString help_folder, LinkOpener* opener = nullptr);

    const QString& Address() const { return address_; }
    const QString& HelpFolder() const { return help_folder_; }
    // The build names an http or https guide.
    bool HasWebGuide() const { return web_guide_; }
    // The help pages are there (their index exists).
    bool IsAvailable() const;
    // The full path of the topic's page.
    QString PagePath(HelpTopic topic) const;

    // Opens the topic's page: an OpenProgramPage result.
    int OpenTopic(HelpTopic topic) const;
    // Opens the web guide, or without one the index page.
    int Open() const;

private:
    LinkOpener& Opener() const;

    QString address_;
    QString help_folder_;
    LinkOpener* opener_;
    bool web_guide_;
};

// The address the build sets (empty when it sets none).
QString BuildUsersGuideAddress();

// The guide the program's menus and dialogs open: the build's address and
// the pages found from the program's folder.
const UsersGuide& ProgramUsersGuide();

// Makes a guide the program's for its lifetime, restoring the previous one after.
using ScopedUsersGuide = ScopedDefault<const UsersGuide>;

// Open the user's guide, or a help page; a failure shows "Unable to open
// hyperlink:" and the reason, with the page's full path for a page (through
// the prompter, or the program's message box without one).
void OpenUsersGuide(QWidget* parent, const UsersGuide& guide, Prompter* prompter = nullptr);
void OpenHelpTopic(QWidget* parent, const UsersGuide& guide, HelpTopic topic, Prompter* prompter = nullptr);

// A dialog's Help button: enabled exactly when the program's help pages are
// there; a click opens the topic's page.
void ConnectHelpButton(QPushButton& button, Prompter* prompter = nullptr, HelpTopic topic = HelpTopic::Index);
