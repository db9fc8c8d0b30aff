// Help opens the online user's guide that the build names: the dialogs' Help
// buttons are enabled exactly for a web address and open it through the link
// opener; anything else (none, a mail address, a file) leaves them disabled.
#include "support/shell/shell_harness.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/link_recorder.h"
#include "ui/components/hyperlink/open_link_result.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/shell/connect/connect_fixture.h"
#include "ui/shell/dialogs/balloon_dismiss_dialog.h"
#include "ui/shell/dialogs/invalid_version_dialog.h"
#include "ui/shell/dialogs/version_dialog_base.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace vc::test {
namespace {

struct GuideCase
{
    const char* name;
    const char* address;
    bool available;
};

constexpr GuideCase kGuides[] = {
    {"https", "https://example.org/guide.pdf", true},
    {"http", "http://example.org/guide.html", true},
    {"none", "", false},
    {"mail", "mailto:help@example.org", false},
    {"file URL", "file:///usr/share/doc/guide.pdf", false},
    {"path", "/usr/share/doc/guide.pdf", false},
};

TEST(UsersGuide, OnlyAWebAddressIsAGuideAndOpensThroughTheLinkOpener)
{
    for (const GuideCase& c : kGuides) {
        SCOPED_TRACE(c.name);
        LinkRecorder links;
        const UsersGuide guide(QString::fromUtf8(c.address), links);
        EXPECT_EQ(guide.IsAvailable(), c.available);
        EXPECT_EQ(OpenLinkSucceeded(guide.Open()), c.available);
        EXPECT_EQ(links.opened().size(), c.available ? 1u : 0u);
    }
}

TEST(HelpButtons, AreEnabledForAWebGuideAndOpenIt)
{
    ShellHarness shell;
    ConnectFixture connect;
    for (const GuideCase& c : kGuides) {
        SCOPED_TRACE(c.name);
        LinkRecorder links;
        const UsersGuide guide(QString::fromUtf8(c.address), links);
        const ScopedUsersGuide installed(guide);
        vc::shell::connection_parameters profile;
        std::vector<std::unique_ptr<QWidget>> dialogs;
        dialogs.push_back(std::make_unique<BalloonDismissDialog>(nullptr, "a chat started"));
        dialogs.push_back(std::make_unique<InvalidVersionDialog>(nullptr, shell.engine));
        dialogs.push_back(std::make_unique<vc::shell::CConnectDlg>(&profile, connect.Services()));
        std::size_t clicked = 0;
        for (const auto& dialog : dialogs) {
            SCOPED_TRACE(dialog->metaObject()->className());
            auto* help = qobject_cast<QPushButton*>(FindControl(dialog.get(), kIdDialogHelp));
            ASSERT_NE(help, nullptr);
            EXPECT_EQ(help->text(), "Help");
            EXPECT_EQ(help->isEnabled(), c.available);
            if (help->isEnabled()) {
                help->click();
                ++clicked;
            }
        }
        ASSERT_EQ(links.opened().size(), clicked);
        for (const QUrl& opened : links.opened())
            EXPECT_EQ(opened, QUrl(QString::fromUtf8(c.address)));
    }
}

} // namespace
} // namespace vc::test
