#include "engine/protocol/client/vellumcrest_client.h"
#include "support/shell/shell_harness.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/link_recorder.h"
#include "ui/components/hyperlink/link_target.h"
#include "ui/components/hyperlink/open_link.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/profile/profile.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/shell/dialogs/client_version.h"
#include "ui/shell/dialogs/invalid_version_dialog.h"
#include "ui/shell/dialogs/update_version_dialog.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace vc::test {
namespace {

// The dialogs show what the engine sends at login.
static_assert(kClientProtocolVersion == vellumcrest_client::kProtocolVersion);
static_assert(static_cast<std::uint32_t>(kClientVersion) == vellumcrest_client::kClientVersion);

const QString kUpdateTitle = QStringLiteral("Vellumcrest - Update Available");
const QString kHttpsLocation = QStringLiteral("https://updates.example.org/client?v=3.0.319");

QString LabelText(QWidget* window, int id)
{
    auto* label = qobject_cast<QLabel*>(FindControl(window, id));
    return label != nullptr ? label->text() : QStringLiteral("<no label>");
}

TEST(ClientVersion, ShowsMajorMinorAndBuildOrUnknown)
{
    const struct
    {
        std::int32_t version;
        const char* text;
    } cases[] = {
        {0x0300013E, "3.0.318"},
        {-1, "unknown"},
        {0, "0.0.0"},
        {static_cast<std::int32_t>(0xFF01FFFFu), "255.1.65535"}, // the top bit is the major's, not a sign
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatClientVersion(c.version).toStdString(), c.text) << c.version;
    EXPECT_EQ(FormatClientVersion(kClientVersion).toStdString(), "3.0.318");
    EXPECT_EQ(FormatProtocolVersion(kClientProtocolVersion).toStdString(), "Vellumcrest Protocol 15");
}

class VersionDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shell.StartOnline());
        shell.engine.script.protocol_version = 16;
        shell.engine.script.minimum_client_version = -1;
        shell.engine.script.latest_client_version = 0x0300013F;
        shell.engine.script.latest_client_comment = "Faster check-in.";
        shell.engine.script.client_update_link = kHttpsLocation.toStdString();
    }

    int RunUpdateDialog()
    {
        UpdateVersionDialog dialog(shell.engine, nullptr);
        dialog.SetServices(shell.prompter, shell.beeper, links);
        return dialog.DoModal();
    }

    ShellHarness shell;
    ScopedPopupRegistry installed{shell.frame.popups};
    LinkRecorder links;
};

TEST_F(VersionDialogTest, UpdateDialogShowsBothVersionGroups)
{
    shell.modal.Expect(kUpdateTitle)
        .Run([](QWidget* window) {
            EXPECT_EQ(LabelText(window, kIdServerProtocol), "Vellumcrest Protocol 16");
            EXPECT_EQ(LabelText(window, kIdServerMinimumVersion), "unknown");
            EXPECT_EQ(LabelText(window, kIdServerLatestVersion), "3.0.319");
            EXPECT_EQ(LabelText(window, kIdLatestClientComment), "Faster check-in.");
            EXPECT_EQ(LabelText(window, kIdClientProtocol), "Vellumcrest Protocol 15");
            EXPECT_EQ(LabelText(window, kIdClientVersion), "3.0.318");
            EXPECT_EQ(LabelText(window, kIdClientMinimumVersion), "3.0.318");
        })
        .Press("Remind Me Later");
    EXPECT_EQ(RunUpdateDialog(), kIdCancel);
    // The location is shown only by the question before opening.
    EXPECT_TRUE(links.opened().empty());
}

TEST_F(VersionDialogTest, IgnoreUpdateSilencesThatVersionOnly)
{
    shell.modal.Expect(kUpdateTitle).Press("Ignore Update");
    EXPECT_EQ(RunUpdateDialog(), kIdCancel);
    EXPECT_EQ(Profile().GetProfileInt("Warnings", "Latest Client Version", 0), 0x0300013F);

    // The same version again: nothing shows (a window would fail the script).
    EXPECT_EQ(RunUpdateDialog(), kIdCancel);
    ASSERT_TRUE(shell.modal.finished());

    shell.engine.script.latest_client_version = 0x03000140;
    shell.modal.Expect(kUpdateTitle).Press("Remind Me Later");
    EXPECT_EQ(RunUpdateDialog(), kIdCancel);
    EXPECT_EQ(Profile().GetProfileInt("Warnings", "Latest Client Version", 0), 0x0300013F);
}

TEST_F(VersionDialogTest, UpdateNowOpensOnlyWebLocationsAfterAsking)
{
    const struct
    {
        const char* location;
        bool asked;    // the question showed (answered Yes unless declined)
        bool declined; // answered No
        bool program_found;
        int result; // after "Update Now" (and "Remind Me Later" when it stays)
        int error;  // the link error box's result, 0 for none
    } cases[] = {
        {"https://updates.example.org/client?v=3.0.319", true, false, true, kIdOk, 0},
        {"http://updates.example.org/client", true, false, true, kIdOk, 0},
        {"https://updates.example.org/client", true, true, true, kIdCancel, 0},
        {"https://updates.example.org/client", true, false, false, kIdCancel, kOpenLinkNoProgram},
        {"file:///opt/vellumcrest/setup.sh", false, false, true, kIdCancel, kOpenLinkNotWebOrMail},
        {"/opt/vellumcrest/setup", false, false, true, kIdCancel, kOpenLinkNotWebOrMail},
        {"C:\\Updates\\setup.exe", false, false, true, kIdCancel, kOpenLinkNotWebOrMail},
        {"mailto:updates@example.org", false, false, true, kIdCancel, kOpenLinkNotWebOrMail},
        {"", false, false, true, kIdCancel, kOpenLinkNotWebOrMail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        ScriptedPrompter prompter;
        BeepCounter beeper;
        LinkRecorder opener(c.program_found);
        shell.engine.script.client_update_link = c.location;
        if (c.asked)
            prompter.Answer(c.declined ? PromptAnswer::No : PromptAnswer::Yes);
        if (c.error != 0)
            prompter.Answer(PromptAnswer::Ok);
        ModalScript& modal = shell.modal;
        modal.Expect(kUpdateTitle).Press("Update Now");
        if (c.result != kIdOk)
            modal.Run([](QWidget* window) { EXPECT_TRUE(window->isVisible()); }).Press("Remind Me Later");

        UpdateVersionDialog dialog(shell.engine, nullptr);
        dialog.SetServices(prompter, beeper, opener);
        EXPECT_EQ(dialog.DoModal(), c.result);

        const bool opened = c.asked && !c.declined;
        ASSERT_EQ(opener.opened().size(), opened ? 1u : 0u);
        if (opened) {
            EXPECT_EQ(opener.opened()[0].toString().toStdString(), c.location);
        }
        ASSERT_EQ(prompter.asked().size(), (c.asked ? 1u : 0u) + (c.error != 0 ? 1u : 0u));
        if (c.asked) {
            EXPECT_TRUE(prompter.asked()[0].text.endsWith(QString::fromUtf8(c.location)));
        }
        if (c.error != 0) {
            EXPECT_EQ(prompter.asked().back().text,
                      OpenLinkErrorText(c.error, QString::fromUtf8(c.location)));
        }
        EXPECT_EQ(beeper.count(), c.error != 0 ? 1 : 0);
    }
}

TEST_F(VersionDialogTest, UpdateDialogKilledBeforeItShowsEndsWithMinusTwo)
{
    UpdateVersionDialog dialog(shell.engine, nullptr);
    shell.frame.popups.KillAllPopups();
    EXPECT_EQ(dialog.DoModal(), kKilledResult);
    EXPECT_FALSE(shell.engine.Called("get_server_info"));
}

TEST(InvalidVersionDialog, OffersTheUpdateWithoutRegistration)
{
    // No pop-up registry installed: the dialog is not registered.
    ShellHarness shell;
    ASSERT_TRUE(shell.StartOnline());
    shell.engine.script.protocol_version = 17;
    shell.engine.script.latest_client_version = 0x04000001;
    shell.modal.Expect("Vellumcrest - Invalid Version")
        .Run([](QWidget* window) {
            EXPECT_EQ(LabelText(window, kIdServerProtocol), "Vellumcrest Protocol 17");
            EXPECT_EQ(LabelText(window, kIdServerLatestVersion), "4.0.1");
            EXPECT_EQ(FindControl(window, kIdIgnoreUpdate), nullptr);
        })
        .Press("Cancel");
    InvalidVersionDialog dialog(nullptr, shell.engine);
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
}

// A version dialog with its values read and filled in, as it is before it
// shows, so that what it would render can be seen without laying it out.
template <typename VersionDialog> class FilledVersionDialog : public VersionDialog
{
public:
    using VersionDialog::VersionDialog;
    void Fill() { this->OnInitDialog(); }
};

// Every value label shows its text as written, and the comment is the
// office's text itself.
void ExpectValuesPlain(QWidget& dialog, const std::string& comment)
{
    for (const int id :
         {kIdServerProtocol, kIdServerMinimumVersion, kIdServerLatestVersion, kIdLatestClientComment,
          kIdClientProtocol, kIdClientVersion, kIdClientMinimumVersion}) {
        auto* label = qobject_cast<QLabel*>(FindControl(&dialog, id));
        ASSERT_NE(label, nullptr) << id;
        ASSERT_EQ(label->textFormat(), Qt::PlainText) << id;
    }
    EXPECT_EQ(LabelText(&dialog, kIdLatestClientComment).toStdString(), comment);
}

TEST_F(VersionDialogTest, TheOfficesCommentShowsAsWrittenAndNamesNoImageThatIsRead)
{
    // Rendered, the first would block the interface thread on a pipe that
    // no one writes, the second read a device without end until memory runs
    // out, the third dress the dialog as the office likes. The dialogs are
    // checked filled before they show, so that a rendering one fails here
    // rather than hang.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const std::string comments[] = {
        "<img src=\"" + pipe.toStdString() + "\">",
        "<img src=\"/dev/zero\">",
        "<p style=\"color:red; font-size:40pt\"><b>Your data is lost</b> unless you update now</p>",
    };
    for (const std::string& comment : comments) {
        SCOPED_TRACE(comment);
        shell.engine.script.latest_client_comment = comment;
        {
            FilledVersionDialog<UpdateVersionDialog> update(shell.engine, nullptr);
            update.Fill();
            ASSERT_NO_FATAL_FAILURE(ExpectValuesPlain(update, comment));
        }
        {
            FilledVersionDialog<InvalidVersionDialog> invalid(nullptr, shell.engine);
            invalid.Fill();
            ASSERT_NO_FATAL_FAILURE(ExpectValuesPlain(invalid, comment));
        }
        // Plain, both show at once and show the comment as written.
        const auto shown_as_written = [comment](QWidget* window) {
            EXPECT_EQ(LabelText(window, kIdLatestClientComment).toStdString(), comment);
        };
        shell.modal.Expect(kUpdateTitle).Run(shown_as_written).Press("Remind Me Later");
        EXPECT_EQ(RunUpdateDialog(), kIdCancel);
        shell.modal.Expect("Vellumcrest - Invalid Version").Run(shown_as_written).Press("Cancel");
        InvalidVersionDialog invalid(nullptr, shell.engine);
        invalid.SetServices(shell.prompter, shell.beeper, links);
        EXPECT_EQ(invalid.DoModal(), kIdCancel);
    }
}

// A comment as long as a message (megabytes) would hold the window for
// minutes while its label wraps it, and these dialogs open by themselves: it
// is shown cut to the bound, between two characters.
TEST_F(VersionDialogTest, AnOfficeCommentOfMegabytesIsShownCutToTheBound)
{
    const std::string words = QStringLiteral("update ").repeated(150000).toStdString();
    // Four UTF-8 bytes, two UTF-16 units each: the bound falls inside a pair.
    const std::string faces = QString::fromUtf8("\xf0\x9f\x98\x80").repeated(300000).toStdString();
    for (const std::string& comment : {words, faces}) {
        const QString full = QString::fromStdString(comment);
        const auto shown_cut = [&full](QWidget* window) {
            const QString shown = LabelText(window, kIdLatestClientComment);
            EXPECT_LE(shown.size(), kMaximumShownOutsideTextLength);
            EXPECT_GE(shown.size(), kMaximumShownOutsideTextLength - 2);
            EXPECT_TRUE(shown.isValidUtf16());
            EXPECT_TRUE(full.startsWith(shown.chopped(1)));
            EXPECT_EQ(shown.back(), QChar(0x2026));
        };
        shell.engine.script.latest_client_comment = comment;
        {
            FilledVersionDialog<UpdateVersionDialog> update(shell.engine, nullptr);
            update.Fill();
            shown_cut(&update);
        }
        {
            FilledVersionDialog<InvalidVersionDialog> invalid(nullptr, shell.engine);
            invalid.Fill();
            shown_cut(&invalid);
        }
        shell.modal.Expect(kUpdateTitle).Run(shown_cut).Press("Remind Me Later");
        EXPECT_EQ(RunUpdateDialog(), kIdCancel);
    }
}

// The update location is shown by the question exactly as it opens, so it is
// never cut; a location too long to show is refused before anything is asked,
// and the error then names no location.
TEST_F(VersionDialogTest, TheUpdateQuestionShowsTheWholeLocationAndALongerOneIsNotAsked)
{
    const QString start = QStringLiteral("https://updates.example.org/client?v=");
    const QString longest = start + QString(kMaxLinkTargetLength - start.size(), QLatin1Char('3'));
    const QString megabyte = start + QString(1 << 20, QLatin1Char('3'));
    for (const QString& location : {longest, megabyte}) {
        const bool asked = location.size() <= kMaxLinkTargetLength;
        ScriptedPrompter prompter;
        BeepCounter beeper;
        LinkRecorder opener;
        shell.engine.script.client_update_link = location.toStdString();
        prompter.Answer(asked ? PromptAnswer::No : PromptAnswer::Ok);
        shell.modal.Expect(kUpdateTitle).Press("Update Now").Press("Remind Me Later");
        UpdateVersionDialog dialog(shell.engine, nullptr);
        dialog.SetServices(prompter, beeper, opener);
        EXPECT_EQ(dialog.DoModal(), kIdCancel);
        ASSERT_EQ(prompter.asked().size(), 1u);
        const QString& shown = prompter.asked()[0].text;
        if (asked) {
            EXPECT_EQ(shown, QStringLiteral("Open this link?\n\n") + location);
        } else {
            EXPECT_EQ(shown, OpenLinkErrorText(kOpenLinkNotWebOrMail));
        }
        EXPECT_TRUE(opener.opened().empty());
    }
}

} // namespace
} // namespace vc::test
