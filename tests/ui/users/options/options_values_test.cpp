// What the pages show of the stored options and what OK writes back: units
// and scales, lists and their order, the policy's bounds, the hidden
// streaming group, and the local part.
#include "options_bench.h"

#include "ui/components/balloon/balloon_help.h"
#include "ui/components/profile/profile.h"
#include "ui/components/warnings/warning_dlg_no_hide.h"
#include "ui/users/options/options_page_other.h"
#include "ui/users/options/options_page_trust_list.h"

#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>

namespace vc::test::options_values_test {
namespace {

using namespace vc::test::options_bench;
using namespace vc::users;
using Items = COptions::StoredItems;

// Reads the top-level rows from top to bottom, so the result keeps the order on screen and a
// comparison checks that order too. An empty list gives an empty result.
QStringList Column(const QWidget* page, int id, int column)
{
    QStringList texts;
    const auto& list = Control<QTreeWidget>(page, id);
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        texts << list.topLevelItem(row)->text(column);
    return texts;
}

void SetFilterRows(const QWidget* page, Qt::CheckState state)
{
    auto& list = Control<QTreeWidget>(page, kIdFilterList);
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        list.topLevelItem(row)->setCheckState(0, state);
}

// The spin box counts units of 1024 bytes, so 1 on the page is stored as 1024.
TEST(OptionsValues, AutoDownloadLimitIsShownInKilobytesAndStoredInBytes)
{
    OptionsBench b;
    b.Run(kOther, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        auto& limit = Control<QSpinBox>(&page, kIdAutoDownloadLimit);
        EXPECT_EQ(limit.value(), 256);
        EXPECT_TRUE(limit.isEnabled());
        limit.setValue(1);
        EXPECT_TRUE(sheet.IsChanged());
        // Clearing the box only disables the limit. The value set before it still reaches the
        // options on OK, so it is not lost while automatic download is off.
        Click(&page, kIdAutoDownload);
        EXPECT_FALSE(limit.isEnabled());
        PressOk(sheet);
    });
    EXPECT_EQ(b.options.Items().automatic_download_limit, 1024u);
    EXPECT_FALSE(b.options.Items().automatic_download);
}

// The hidden controls are filled all the same: a stored 0.25 stands in the sixth one as 25.
// Whatever OK does with them, the options must come out equal, so a slip in scaling or a range
// that clips a stored value would show here.
TEST(OptionsValues, TheDefaultProfileHidesTheStreamingValuesAndOkKeepsThem)
{
    OptionsBench b;
    b.options.SetItem(&Items::upload_chunk_kb, 512u);
    b.options.SetItem(&Items::delta_candidate, 0.25);
    b.options.SetItem(&Items::delta_windows, 10u);
    b.options.SetItem(&Items::reconstruction_memory_mb, 1u);
    const Items before = b.options.Items();
    b.Run(kOther, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        const auto& other = static_cast<COptionsPageOther&>(page);
        EXPECT_TRUE(other.StreamingGroup()->isHidden());
        EXPECT_EQ(other.StreamingControl(5)->value(), 25);
        for (std::size_t i = 0; i < COptionsPageOther::kStreamingCount; ++i)
            EXPECT_TRUE(other.StreamingControl(i)->isHidden()) << i;
        // Two clicks bring the box back to its stored state, so the page has been used but nothing
        // differs. OK must then leave the options unchanged.
        Click(&page, kIdShowFilterCounts);
        Click(&page, kIdShowFilterCounts);
        PressOk(sheet);
    });
    EXPECT_TRUE(b.options.Items() == before);
    EXPECT_FALSE(b.options.IsChanged());
}

TEST(OptionsValues, ShownStreamingValuesWarnOnceAndStoreTheDeltaCandidateAsAFraction)
{
    OptionsBench b;
    // The entry has to be in the profile before the page opens. It brings out the group that stays
    // hidden in the test above.
    Profile().WriteProfileString(QStringLiteral("Main Window Settings"),
                                 QStringLiteral("Show Streaming Settings"), QStringLiteral("true"));
    b.Run(kOther, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        const auto& other = static_cast<COptionsPageOther&>(page);
        EXPECT_FALSE(other.StreamingGroup()->isHidden());
        // Index 5 is the delta candidate, shown in percent: it opens at 50, and the 75 set here is
        // stored as 0.75.
        QSpinBox* candidate = other.StreamingControl(5);
        EXPECT_EQ(candidate->value(), 50);
        EXPECT_TRUE(page.findChildren<CBalloonHelp*>().isEmpty());
        candidate->setValue(75);
        EXPECT_EQ(page.LastWarning().title, QString("Reconnect to Vellumcrest"));
        EXPECT_EQ(page.LastWarning().text,
                  QString("You will have to reconnect to Vellumcrest for this change to take effect."));
        other.StreamingControl(0)->setValue(1024);
        // The second edit, in another control, adds no second balloon: findChildren searches the
        // whole page and still finds one.
        EXPECT_EQ(page.findChildren<CBalloonHelp*>().size(), 1);
        PressOk(sheet);
    });
    EXPECT_DOUBLE_EQ(b.options.Items().delta_candidate, 0.75);
    EXPECT_EQ(b.options.Items().upload_chunk_kb, 1024u);
}

// The option holds the filters whose rows are not ticked, in the order of the rows and not by
// number. An empty vector therefore means that no filter is hidden.
TEST(OptionsValues, UntickedFiltersAreStoredInListOrder)
{
    const std::vector<std::int32_t> all = {204, 205, 203, 107, 105, 106, 104, 110, 109, 103, 102, 108};
    EXPECT_EQ(COptionsPageOther::OfferedFilters(), all);
    // The first round starts without hidden filters and unticks every row. The second starts with
    // 108 and 204 hidden and ticks every row, so the stored vector must end up empty.
    for (const bool untick : {true, false}) {
        SCOPED_TRACE(untick);
        OptionsBench b;
        if (!untick)
            b.options.SetHiddenFilters({108, 204});
        b.Run(kOther, [&](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
            EXPECT_EQ(Control<QTreeWidget>(&page, kIdFilterList).topLevelItem(0)->text(0),
                      QString("Flagged Messages"));
            EXPECT_EQ(Control<QTreeWidget>(&page, kIdFilterList).topLevelItem(0)->checkState(0),
                      untick ? Qt::Checked : Qt::Unchecked);
            SetFilterRows(&page, untick ? Qt::Unchecked : Qt::Checked);
            EXPECT_TRUE(sheet.IsChanged());
            PressOk(sheet);
        });
        EXPECT_EQ(b.options.Items().hidden_filters, untick ? all : std::vector<std::int32_t>{});
    }
}

// Add keeps what follows the last dot, in lower case, and skips an extension already listed:
// Report.PDF gives pdf, after which PDF and .pdf add nothing, and TXT meets the txt stored before.
// archive.tar.ZZVCQ gives zzvcq.
TEST(OptionsValues, AddedExtensionsAreFoldedDeduplicatedAndKeptInAddingOrder)
{
    OptionsBench b;
    b.options.SetTrustList({"txt"});
    b.Run(kExtensions, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        auto& trust = static_cast<COptionsPageTrustList&>(page);
        const struct
        {
            // The empty text and x., with nothing after its dot, yield no extension and add no
            // row.
            const char* typed;
            const char* left_in_edit;
        } adds[] = {{"Report.PDF", ""},        {"PDF", ""}, {".pdf", ""}, {"TXT", ""},
                    {"archive.tar.ZZVCQ", ""}, {"", ""},    {"x.", ""}};
        for (const auto& add : adds) {
            Type(&page, kIdAddExtensionText, QString::fromUtf8(add.typed));
            trust.OnAdd();
            EXPECT_EQ(Control<QLineEdit>(&page, kIdAddExtensionText).text(), QString(add.left_in_edit))
                << add.typed;
        }
        // A line break runs Add on what stands before it and leaves the rest.
        Type(&page, kIdAddExtensionText, QStringLiteral("notes.Md\nrest"));
        EXPECT_EQ(Control<QLineEdit>(&page, kIdAddExtensionText).text(), QString("rest"));
        EXPECT_EQ(Column(&page, kIdExtensionList, 0), (QStringList{"txt", "pdf", "zzvcq", "md"}));
        EXPECT_EQ(Column(&page, kIdExtensionList, 1).at(2), QString("ZZVCQ File"));
        PressOk(sheet);
    });
    EXPECT_EQ(b.options.Items().trust_list, (std::vector<std::string>{"txt", "pdf", "zzvcq", "md"}));
    EXPECT_TRUE(b.options.IsChanged());
}

TEST(OptionsValues, RemoveDeletesTheSelectedRowOnly)
{
    OptionsBench b;
    b.options.SetTrustList({"doc", "pdf", "txt"});
    b.Run(kExtensions, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        auto& list = Control<QTreeWidget>(&page, kIdExtensionList);
        // clearSelection leaves the current item as it is, so this click shows that Remove goes by
        // the selection: without one it deletes nothing and does not mark the sheet as changed.
        list.clearSelection();
        Click(&page, kIdRemoveExtension);
        EXPECT_FALSE(sheet.IsChanged());
        list.setCurrentItem(list.topLevelItem(1));
        Click(&page, kIdRemoveExtension);
        PressOk(sheet);
    });
    EXPECT_EQ(b.options.Items().trust_list, (std::vector<std::string>{"doc", "txt"}));
}

// The warning belongs to the step from ticked to unticked, and comes only while the stored setting
// is on. Three clicks starting from on give off, on, off, hence two warnings.
TEST(OptionsValues, UntickingTheTrustListWarnsOncePerUntick)
{
    OptionsBench b;
    // Each call queues the answer to one warning window, so the number of calls states how many
    // warnings are expected.
    const auto answer_warning = [](ModalScript& script) {
        script.Expect(QStringLiteral("Vellumcrest - Trust List Warning"))
            .Run([](QWidget* window) {
                auto* warning = qobject_cast<CWarningDlgNoHide*>(window);
                ASSERT_NE(warning, nullptr);
                EXPECT_EQ(warning->kind(), kTrustListWarning);
            })
            .Press(QStringLiteral("OK"));
    };
    b.Run(
        kExtensions,
        [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
            Click(&page, kIdTrustListEnabled); // off: warned
            EXPECT_FALSE(Control<QCheckBox>(&page, kIdTrustListEnabled).isChecked());
            EXPECT_FALSE(FindControl(&page, kIdExtensionList)->isEnabled());
            EXPECT_FALSE(FindControl(&page, kIdAddExtension)->isEnabled());
            Click(&page, kIdTrustListEnabled); // on: nothing
            EXPECT_TRUE(FindControl(&page, kIdExtensionList)->isEnabled());
            Click(&page, kIdTrustListEnabled); // off again: warned again
            PressOk(sheet);
        },
        [&](ModalScript& script) {
            answer_warning(script);
            answer_warning(script);
        });
    EXPECT_FALSE(b.options.Items().trusted_types_only);

    // With the stored setting already off, unticking warns no more.
    b.Run(kExtensions, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        // The first click ticks the box, the second unticks it. No window is scripted for this
        // run, as none may open.
        Click(&page, kIdTrustListEnabled);
        Click(&page, kIdTrustListEnabled);
        // The box is back at its stored state, yet the sheet stays marked: the mark comes from
        // edits, not from comparing values.
        EXPECT_TRUE(sheet.IsChanged());
        sheet.done(kLeftOpen);
    });
}

// The policy wins over the stored values at opening: 45 minutes are shown as 30, the lockout that
// was off is ticked and locked, and the warning boxes are all ticked and locked although Export
// was off.
TEST(OptionsValues, ThePolicyBoundsTheLockoutAndTheWarnings)
{
    OptionsBench b;
    b.policy.InactivityTimeoutMaximum = 30;
    b.policy.AllowWarningSuppression = false;
    b.options.SetItem(&Items::idle_lockout, false);
    b.options.SetItem(&Items::idle_minutes, 45u);
    b.options.SetShowWarning(WarningShowFlag::Export, false);
    b.Run(kSecurity, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        EXPECT_EQ(Control<QLineEdit>(&page, kIdInactivityMinutes).text(), QString("30"));
        const auto& lockout = Control<QCheckBox>(&page, kIdInactivityTimeout);
        EXPECT_TRUE(lockout.isChecked());
        EXPECT_FALSE(lockout.isEnabled());
        for (const int id : kIdWarningBoxes) {
            EXPECT_TRUE(Control<QCheckBox>(&page, id).isChecked()) << id;
            EXPECT_FALSE(Control<QCheckBox>(&page, id).isEnabled()) << id;
        }
        // The bounded values do not count as an edit by the user, so the sheet opens unchanged. OK
        // writes them nevertheless, as the checks after the run show.
        EXPECT_FALSE(sheet.IsChanged());
        PressOk(sheet);
    });
    EXPECT_TRUE(b.options.Items().idle_lockout);
    EXPECT_EQ(b.options.Items().idle_minutes, 30u);
    EXPECT_TRUE(b.options.GetShowWarning(WarningShowFlag::Export));
}

// A prefix stays as stored while its box is clear, and so does the line length while both boxes
// are clear.
TEST(OptionsValues, PrefixesAndTheLineLengthAreStoredOnlyWhileUsed)
{
    OptionsBench b;
    b.Run(kMessages, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        EXPECT_FALSE(FindControl(&page, kIdReplyPrefix)->isHidden());
        EXPECT_TRUE(FindControl(&page, kIdForwardPrefix)->isHidden());
        Type(&page, kIdReplyPrefix, QStringLiteral("| "));
        // The forward field is hidden at this point. The text goes in all the same and must be
        // dropped on OK.
        Type(&page, kIdForwardPrefix, QStringLiteral("fw "));
        Type(&page, kIdLineLength, QStringLiteral("40"));
        Click(&page, kIdUseReplyPrefix);
        EXPECT_TRUE(FindControl(&page, kIdReplyPrefix)->isHidden());
        EXPECT_TRUE(FindControl(&page, kIdLineLength)->isHidden());
        EXPECT_TRUE(FindControl(&page, kIdLineLengthLabel)->isHidden());
        PressOk(sheet);
    });
    EXPECT_FALSE(b.options.Items().prefix_reply_lines);
    EXPECT_EQ(b.options.GetReplyPrefix(), "> ") << "an unused prefix keeps its text";
    EXPECT_EQ(b.options.GetForwardPrefix(), "> ");
    EXPECT_EQ(b.options.Items().quote_line_length, 70u);

    // Opens on what the first run stored, so both boxes are clear, and ticking the forward one
    // must be enough to bring the line length back.
    b.Run(kMessages, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        Click(&page, kIdUseForwardPrefix);
        EXPECT_FALSE(FindControl(&page, kIdLineLength)->isHidden());
        Type(&page, kIdForwardPrefix, QStringLiteral("fw "));
        Type(&page, kIdLineLength, QStringLiteral("40"));
        Choose(&page, kIdDoubleClickAction, 2);
        Choose(&page, kIdMessageBalloons, 0);
        PressOk(sheet);
    });
    EXPECT_TRUE(b.options.Items().prefix_forward_lines);
    EXPECT_EQ(b.options.GetForwardPrefix(), "fw ");
    EXPECT_EQ(b.options.Items().quote_line_length, 40u);
    EXPECT_EQ(b.options.Items().message_double_click, 2u);
    EXPECT_EQ(b.options.Items().new_message_balloons, 0u);
}

TEST(OptionsValues, TheBalloonChoiceOffersThreeItemsAndSelectsTheStoredOne)
{
    OptionsBench b;
    // The stored number is the position in the list, so 2 selects the third text.
    b.options.SetItem(&Items::modified_document_balloons, 2u);
    b.Run(kDocuments, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        const auto& list = Control<QComboBox>(&page, kIdModifiedDocumentBalloons);
        ASSERT_EQ(list.count(), 3);
        EXPECT_EQ(list.itemText(0), QString("do not display notification balloons"));
        EXPECT_EQ(list.itemText(1), QString("display notification balloons and prompt when closed"));
        EXPECT_EQ(list.itemText(2), QString("display notification balloons"));
        EXPECT_EQ(list.currentIndex(), 2);
        Choose(&page, kIdCreatedDocumentBalloons, 0);
        Choose(&page, kIdOtherFilesAction, 3);
        Click(&page, kIdSecureDeleteImported);
        PressOk(sheet);
    });
    EXPECT_EQ(b.options.Items().new_document_balloons, 0u);
    EXPECT_EQ(b.options.Items().modified_document_balloons, 2u);
    EXPECT_EQ(b.options.Items().automatic_work_files, 3u);
    EXPECT_TRUE(b.options.Items().delete_source_after_import);
}

// The sound lists carry their meaning as item data: 0 is no sound, 1 a sound that needs no path, 2
// the file at the path.
TEST(OptionsValues, TheLocalPageWritesTheLocalPartAsTyped)
{
    OptionsBench b;
    // A stored path makes the choice come up as 2, while the chat sound, given none, comes up as
    // 1.
    b.options.SetDocumentSoundPath("/sounds/doc.wav");
    b.options.SetMessageSoundPath("/sounds/message.wav");
    b.Run(kLocal, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        EXPECT_FALSE(FindControl(&page, kIdSmtpServer)->isEnabled());
        EXPECT_EQ(Control<QComboBox>(&page, kIdDocumentSoundChoice).currentData().toInt(), 2);
        EXPECT_EQ(Control<QLineEdit>(&page, kIdDocumentSoundPath).text(), QString("/sounds/doc.wav"));
        EXPECT_EQ(Control<QComboBox>(&page, kIdChatSoundChoice).currentData().toInt(), 1);
        EXPECT_FALSE(FindControl(&page, kIdChatSoundPath)->isEnabled());
        EXPECT_TRUE(FindControl(&page, kIdChatSoundTest)->isEnabled());
        Click(&page, kIdSmtp);
        EXPECT_TRUE(FindControl(&page, kIdSmtpServer)->isEnabled());
        // The server name keeps its surrounding blanks, while those around the chat sound path
        // below are cut off before it is stored.
        Type(&page, kIdSmtpServer, QStringLiteral("  mail.example  "));
        Choose(&page, kIdDocumentSoundChoice, 0);
        EXPECT_FALSE(FindControl(&page, kIdDocumentSoundTest)->isEnabled());
        // Going from a file to choice 1 keeps the sound on but empties the stored path. Choice 0
        // above turns the sound off and keeps the path.
        Choose(&page, kIdMessageSoundChoice, 1);
        Choose(&page, kIdChatSoundChoice, 2);
        EXPECT_TRUE(FindControl(&page, kIdChatSoundBrowse)->isEnabled());
        Type(&page, kIdChatSoundPath, QStringLiteral("  /sounds/chat.wav "));
        PressOk(sheet);
    });
    const COptions::LocalItems& local = b.options.Local();
    EXPECT_EQ(local.email_transport, 1);
    EXPECT_EQ(local.smtp_server, "  mail.example  ");
    EXPECT_FALSE(local.document_sound);
    EXPECT_EQ(local.document_sound_path, "/sounds/doc.wav") << "no sound keeps the path";
    EXPECT_TRUE(local.message_sound);
    EXPECT_EQ(local.message_sound_path, "");
    EXPECT_TRUE(local.chat_sound);
    EXPECT_EQ(local.chat_sound_path, "/sounds/chat.wav");
}

TEST(OptionsValues, TestPlaysTheChosenSoundOrSaysWhyNot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString wav = folder.filePath(QStringLiteral("ring.wav"));
    {
        // The inner block closes the file before the page looks at it. Four bytes will do, as the
        // test only checks which path is handed on.
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    OptionsBench b;
    // One answer for each failure below: the folder, the missing file and the missing audio. The
    // empty path is reported by a warning at its field and needs none.
    b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    b.Run(kLocal, [&](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        // The chat sound starts without a path, so Test plays the shell sound and leaves the path
        // empty.
        Click(&page, kIdChatSoundTest);
        EXPECT_EQ(b.sounds.played, (std::vector<vc::shell::ShellSound>{vc::shell::ShellSound::ChatMessage}));
        EXPECT_EQ(Control<QLineEdit>(&page, kIdChatSoundPath).text(), QString());

        Choose(&page, kIdMessageSoundChoice, 2);
        Click(&page, kIdMessageSoundTest);
        EXPECT_EQ(page.LastWarning().control_id, kIdMessageSoundPath);
        EXPECT_EQ(page.LastWarning().text,
                  QString("You must specify a filename for the sound in order to play it"));

        Type(&page, kIdMessageSoundPath, wav);
        Click(&page, kIdMessageSoundTest);
        EXPECT_EQ(b.sounds.played_files, (std::vector<QString>{wav}));

        // A folder, a missing file, and no audio at all: nothing is played.
        for (const QString& path : {folder.path(), folder.filePath(QStringLiteral("gone.wav"))}) {
            // The folder exists, so the page must tell a file from a folder and not just ask
            // whether the path exists.
            Type(&page, kIdMessageSoundPath, path);
            Click(&page, kIdMessageSoundTest);
        }
        // Without audio Test ends in the same message. Both counts below stay at one: the chat
        // sound and ring.wav.
        b.has_audio = false;
        Click(&page, kIdDocumentSoundTest);
        EXPECT_EQ(b.sounds.played.size(), 1u);
        EXPECT_EQ(b.sounds.played_files.size(), 1u);
        sheet.done(kLeftOpen);
    });
    ASSERT_EQ(b.prompter.asked().size(), 3u);
    for (const AskedPrompt& asked : b.prompter.asked()) {
        EXPECT_EQ(asked.text, QString("Unable to play sound."));
        EXPECT_EQ(asked.buttons, PromptButtons::Ok);
    }
}

TEST(OptionsValues, TheChatPageStoresItsTwoValues)
{
    OptionsBench b;
    b.Run(kChat, [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
        Choose(&page, kIdChatBalloons, 2);
        // One click turns spell checking off, so the box must be ticked when the page opens.
        Click(&page, kIdChatSpellCheck);
        PressOk(sheet);
    });
    EXPECT_EQ(b.options.Items().new_chat_balloons, 2u);
    EXPECT_FALSE(b.options.Items().spell_check_chat);
}

} // namespace
} // namespace vc::test::options_values_test
