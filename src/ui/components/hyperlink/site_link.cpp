#include "ui/components/hyperlink/site_link.h"

#include "ui/components/hyperlink/hyperlink.h"
#include "ui/components/hyperlink/users_guide.h"

void PointAtWebSiteOrHelp(CHyperLink& link, const QString& web_address)
{
    // A guide of that address is a web guide exactly when the address is a
    // web page's.
    const UsersGuide site(web_address, ProgramUsersGuide().HelpFolder());
    if (site.HasWebGuide())
        link.SetURL(web_address);
    else
        link.SetProgramPage(site.PagePath(HelpTopic::Index), QString::fromLatin1(kHelpLinkText));
}
