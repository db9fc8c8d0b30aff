/*
 * Opens the program's help pages or its web guide and tells the user when that fails. A UsersGuide
 * turns a topic into a file path, or picks the web address, and hands it to a link opener, which
 * yields a result code. The free functions on top make that call, test the code with
 * OpenLinkSucceeded and show the matching error. Help buttons take the same route through
 * ProgramUsersGuide.
 */
#include "ui/components/hyperlink/users_guide.h"

#include "ui/components/hyperlink/link_target.h"
#include "ui/components/hyperlink/open_link.h"
#include "ui/components/hyperlink/open_page.h"
#include "ui/components/ports/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <utility>

#ifndef VC_USERS_GUIDE_URL
#define VC_USERS_GUIDE_URL ""
#endif

namespace {

// Web pages only: the link target rules, without their e-mail addresses.
bool IsWebAddress(const QString& address)
{
    QUrl url;
    if (address.isEmpty() || !ParseLinkTarget(address, &url))
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void ShowPageError(QWidget* parent, int result, const QString& path, Prompter* prompter)
{
    if (prompter != nullptr)
        ShowOpenPageError(parent, result, path, *prompter);
    else
        ShowOpenPageError(parent, result, path);
}

} // namespace

// web_guide_ reads the member address_, since the parameter has been moved from by then. This
// relies on address_ being declared before web_guide_ in the class.
UsersGuide::UsersGuide(QString address, QString help_folder, LinkOpener* opener)
    : address_(std::move(address)), help_folder_(std::move(help_folder)), opener_(opener),
      web_guide_(IsWebAddress(address_))
{}

bool UsersGuide::IsAvailable() const
{
    return QFileInfo(PagePath(HelpTopic::Index)).isFile();
}

QString UsersGuide::PagePath(HelpTopic topic) const
{
    return QDir(help_folder_).absoluteFilePath(HelpPageName(topic));
}

int UsersGuide::OpenTopic(HelpTopic topic) const
{
    return OpenProgramPage(PagePath(topic), kOpenLinkShow, Opener());
}

int UsersGuide::Open() const
{
    if (!web_guide_)
        return OpenTopic(HelpTopic::Index);
    return OpenLink(address_, kOpenLinkShow, Opener());
}

LinkOpener& UsersGuide::Opener() const
{
    return opener_ != nullptr ? *opener_ : DefaultLinkOpener();
}

QString BuildUsersGuideAddress()
{
    return QStringLiteral(VC_USERS_GUIDE_URL);
}

const UsersGuide& ProgramUsersGuide()
{
    static const UsersGuide built(BuildUsersGuideAddress(), ProgramHelpFolder());
    return ScopedUsersGuide::InPlaceOr(built);
}

void OpenUsersGuide(QWidget* parent, const UsersGuide& guide, Prompter* prompter)
{
    // guide.Open() would open the same index page, but a failure has to be reported with the
    // page's path, which OpenHelpTopic does.
    if (!guide.HasWebGuide()) {
        OpenHelpTopic(parent, guide, HelpTopic::Index, prompter);
        return;
    }
    const int result = guide.Open();
    if (OpenLinkSucceeded(result))
        return;
    if (prompter != nullptr)
        ShowOpenLinkError(parent, result, guide.Address(), *prompter);
    else
        ShowOpenLinkError(parent, result, guide.Address());
}

void OpenHelpTopic(QWidget* parent, const UsersGuide& guide, HelpTopic topic, Prompter* prompter)
{
    const int result = guide.OpenTopic(topic);
    if (!OpenLinkSucceeded(result))
        ShowPageError(parent, result, guide.PagePath(topic), prompter);
}

void ConnectHelpButton(QPushButton& button, Prompter* prompter, HelpTopic topic)
{
    button.setEnabled(ProgramUsersGuide().IsAvailable());
    // The button is also the context object, so the connection ends with it and the captured
    // reference stays valid. The prompter is a bare pointer and must live as long as the button
    // can be clicked. The guide is looked up at the click, not here.
    QObject::connect(&button, &QPushButton::clicked, &button, [&button, prompter, topic] {
        OpenHelpTopic(button.window(), ProgramUsersGuide(), topic, prompter);
    });
}
