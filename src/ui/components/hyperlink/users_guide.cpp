#include "ui/components/hyperlink/users_guide.h"

#include "ui/components/hyperlink/link_target.h"
#include "ui/components/hyperlink/open_link.h"

#include <QPushButton>

#include <utility>

#ifndef VC_USERS_GUIDE_ADDRESS
#define VC_USERS_GUIDE_ADDRESS ""
#endif

namespace {

const UsersGuide* g_installed = nullptr;

// Web pages only: the link target rules, without their e-mail addresses.
bool IsWebAddress(const QString& address)
{
    QUrl url;
    if (address.isEmpty() || !ParseLinkTarget(address, &url))
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

UsersGuide::UsersGuide(QString address, LinkOpener& opener)
    : address_(std::move(address)), opener_(opener), available_(IsWebAddress(address_))
{}

int UsersGuide::Open() const
{
    if (!available_)
        return kOpenLinkNotWebOrMail;
    return OpenLink(address_, kOpenLinkShow, opener_);
}

QString BuildUsersGuideAddress()
{
    return QStringLiteral(VC_USERS_GUIDE_ADDRESS);
}

const UsersGuide& ProgramUsersGuide()
{
    static const UsersGuide built(BuildUsersGuideAddress());
    return g_installed != nullptr ? *g_installed : built;
}

ScopedUsersGuide::ScopedUsersGuide(const UsersGuide& guide) : previous_(g_installed)
{
    g_installed = &guide;
}

ScopedUsersGuide::~ScopedUsersGuide()
{
    g_installed = previous_;
}

void OpenUsersGuide(QWidget* parent, const UsersGuide& guide, Prompter* prompter)
{
    const int result = guide.Open();
    if (OpenLinkSucceeded(result))
        return;
    if (prompter != nullptr)
        ShowOpenLinkError(parent, result, guide.Address(), *prompter);
    else
        ShowOpenLinkError(parent, result, guide.Address());
}

void ConnectHelpButton(QPushButton& button, Prompter* prompter)
{
    button.setEnabled(ProgramUsersGuide().IsAvailable());
    QObject::connect(&button, &QPushButton::clicked, &button,
                     [&button, prompter] { OpenUsersGuide(button.window(), ProgramUsersGuide(), prompter); });
}
