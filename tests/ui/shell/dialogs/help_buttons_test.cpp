// Help leads to pages that exist: the dialogs' Help buttons open their area's
// page of the program's help as a file URL through the link opener, and the
// user's guide is the build's web address or, without one, the help index.
#include "support/shell/shell_harness.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/help_pages_folder.h"
#include "ui/components/hyperlink/link_recorder.h"
#include "ui/components/hyperlink/open_link_result.h"
#include "ui/components/hyperlink/open_page.h"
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

// The tests build a UsersGuide over a folder of help pages and pass it a LinkRecorder, which notes
// the URLs handed on for opening. They follow the choice between web address and local index, the
// opening of single topics, and what happens when a page is gone. The last test installs a guide
// for the dialogs and clicks their Help buttons, comparing the recorded URL with the page of each
// dialog's area.
TEST(UsersGuide, IsTheBuildsWebAddressOrElseTheHelpIndex)
{
    HelpPagesFolder help;
    const QUrl index = QUrl::fromLocalFile(help.PagePath(HelpTopic::Index));
    const struct
    {
        const char* name;
        const char* address;
        // True only for http and https addresses. A mail address, a file URL or a plain path is
        // not taken as a web guide, and Open falls back to the index page.
        bool web_guide;
    } cases[] = {
        {"https", "https://example.org/guide.pdf", true},
        {"http", "http://example.org/guide.html", true},
        {"none", "", false},
        {"mail", "mailto:help@example.org", false},
        {"file URL", "file:///usr/share/doc/guide.pdf", false},
        {"path", "/usr/share/doc/guide.pdf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRecorder links;
        const UsersGuide guide(QString::fromUtf8(c.address), help.path(), &links);
        EXPECT_EQ(guide.HasWebGuide(), c.web_guide);
        EXPECT_TRUE(guide.IsAvailable());
        EXPECT_TRUE(OpenLinkSucceeded(guide.Open()));
        ASSERT_EQ(links.opened().size(), 1u);
        EXPECT_EQ(links.opened()[0], c.web_guide ? QUrl(QString::fromUtf8(c.address)) : index);
    }
}

TEST(UsersGuide, EachTopicOpensItsOwnPageAsAFileUrl)
{
    HelpPagesFolder help;
    LinkRecorder links;
    const UsersGuide guide(QString(), help.path(), &links);
    for (const HelpTopic topic : kHelpTopics) {
        SCOPED_TRACE(HelpPageName(topic).toStdString());
        EXPECT_TRUE(OpenLinkSucceeded(guide.OpenTopic(topic)));
        ASSERT_FALSE(links.opened().empty());
        EXPECT_EQ(links.opened().back(), QUrl::fromLocalFile(help.PagePath(topic)));
    }
}

TEST(UsersGuide, AMissingPageIsNotHandedOnAndItsErrorNamesThePath)
{
    HelpPagesFolder help;
    const QString gone = help.PagePath(HelpTopic::Documents);
    // Only this page is removed and the index stays, so the failure comes from the check of the
    // single page and not from help being unavailable as a whole.
    ASSERT_TRUE(QFile::remove(gone));
    LinkRecorder links;
    const UsersGuide guide(QString(), help.path(), &links);
    EXPECT_EQ(guide.OpenTopic(HelpTopic::Documents), kOpenPageNotFound);
    EXPECT_TRUE(links.opened().empty());

    // The second half goes through OpenHelpTopic, which turns the failed result into a message for
    // the user. Its Ok is queued first, and the message must end with the full path of the page.
    ShellHarness shell;
    shell.prompter.Answer(PromptAnswer::Ok);
    OpenHelpTopic(nullptr, guide, HelpTopic::Documents, &shell.prompter);
    ASSERT_EQ(shell.prompter.asked().size(), 1u);
    EXPECT_TRUE(shell.prompter.asked()[0].text.startsWith("Unable to open hyperlink:"));
    EXPECT_TRUE(shell.prompter.asked()[0].text.endsWith(gone))
        << shell.prompter.asked()[0].text.toStdString();
}

TEST(UsersGuide, WithoutTheHelpIndexHelpIsNotAvailable)
{
    HelpPagesFolder help;
    ASSERT_TRUE(QFile::remove(help.PagePath(HelpTopic::Index)));
    const UsersGuide guide(QString(), help.path());
    EXPECT_FALSE(guide.IsAvailable());
}

TEST(HelpButtons, OpenTheirAreasPageAndAreDisabledWithoutThePages)
{
    ShellHarness shell;
    ConnectFixture connect;
    // The second round removes just the index, yet all the buttons must be disabled, including
    // those that lead to the Connecting page, which is still there.
    for (const bool pages_there : {true, false}) {
        SCOPED_TRACE(pages_there);
        HelpPagesFolder help;
        if (!pages_there)
            ASSERT_TRUE(QFile::remove(help.PagePath(HelpTopic::Index)));
        LinkRecorder links;
        // The guide has a web address here, but the Help buttons are still expected to open local
        // pages; the address matters to Open and not to the topics.
        const UsersGuide guide(QStringLiteral("https://example.org/guide.pdf"), help.path(), &links);
        // The dialogs are not handed the guide, so it has to be installed before they are created
        // below. Being declared after the guide, this object is also destroyed before it.
        const ScopedUsersGuide installed(guide);
        // The connect dialog takes a pointer to this profile, so it is declared ahead of the
        // dialogs and outlives them.
        vc::shell::connection_parameters profile;
        const struct
        {
            std::unique_ptr<QWidget> dialog;
            HelpTopic topic;
        } cases[] = {
            {std::make_unique<BalloonDismissDialog>(nullptr, "a chat started"), HelpTopic::Index},
            {std::make_unique<InvalidVersionDialog>(nullptr, shell.engine), HelpTopic::Connecting},
            {std::make_unique<vc::shell::CConnectDlg>(&profile, connect.Services()), HelpTopic::Connecting},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.dialog->metaObject()->className());
            auto* button = qobject_cast<QPushButton*>(FindControl(c.dialog.get(), kIdDialogHelp));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), "Help");
            EXPECT_EQ(button->isEnabled(), pages_there);
            // A disabled button ignores click(), so the round without the index stops here and
            // checks after the loop that nothing was opened.
            if (!button->isEnabled())
                continue;
            button->click();
            ASSERT_FALSE(links.opened().empty());
            EXPECT_EQ(links.opened().back(), QUrl::fromLocalFile(help.PagePath(c.topic)));
        }
        if (!pages_there)
            EXPECT_TRUE(links.opened().empty());
    }
}

} // namespace
} // namespace vc::test
