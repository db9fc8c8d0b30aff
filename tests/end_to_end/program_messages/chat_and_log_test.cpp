// A chat between alice and bob through the program's windows: alice starts
// it from the chat command, three lines go each way and arrive in order with
// their senders, and alice saves the log as a document on leaving, shares it
// with bob through Sharing..., and bob opens it.
#include "end_to_end/program_messages/program_messages_fixture.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/documents/sharing/doc_security_dlg.h"
#include "ui/users/share_lists/share_list_dlg.h"

namespace vc::app::program_messages_test {
namespace {

constexpr int kChatLogSharingCommand = 32822;

// Alice's lines and bob's, said in turn.
const QStringList kChatAliceLines = {QStringLiteral("Are the figures in?"),
                                     QStringLiteral("Which ones are late?"),
                                     QStringLiteral("Thanks, talk later.")};
const QStringList kChatBobLines = {QStringLiteral("Most of them, yes."),
                                   QStringLiteral("Only the north office."), QStringLiteral("Bye for now.")};

// The transcript's lines from the chat's lines on: each line said, after
// its "<sender> says (<time>):" line, in the order said.
QStringList ChatSaidLines(const QString& transcript)
{
    QStringList said;
    const QStringList lines = transcript.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const qsizetype says = lines[i].indexOf(QStringLiteral(" says ("));
        if (says > 0)
            said << lines[i].left(says) + QStringLiteral(": ") + lines[i + 1].trimmed();
    }
    return said;
}

// The id of the person's document whose name starts so, once there (0 when
// none came).
std::int64_t ChatDocumentNamed(const Person& person, const QString& start)
{
    std::int64_t found = 0;
    test::WaitUntil(
        [&] {
            std::vector<std::int64_t> ids;
            if (!person.client().get_object_ids(1, ids))
                return false;
            for (const std::int64_t id : ids)
                if (person.wiring().Documents().GetHeaderName(id).startsWith(start))
                    found = id;
            return found != 0;
        },
        kProgramWait);
    return found;
}

TEST_F(ProgramMessages, AChatOfThreeLinesEachWayArrivesInOrderAndIsSavedAsALog)
{
    Person alice("alice");
    Person bob("bob");
    LogInBothAndSignKeys(alice, bob);
    ASSERT_FALSE(HasFatalFailure());

    // 4. Alice starts a chat with bob from the chat command.
    {
        test::ModalScript script;
        script.Expect(QStringLiteral("Select Users for Chat"))
            .Run([](QWidget* window) {
                auto* dialog = dynamic_cast<users::CShareListDlg*>(window);
                ASSERT_NE(dialog, nullptr);
                HTREEITEM bob_item = dialog->Tree().FindUserItem("bob");
                ASSERT_NE(bob_item, nullptr);
                dialog->Tree().ToggleItem(bob_item);
            })
            .Press(QStringLiteral("OK"));
        ASSERT_TRUE(alice.RunWhenEnabled(test::kNewChatCommand));
        EXPECT_TRUE(script.finished());
    }
    CChatFrame* alice_chat = test::WaitForChatWindow(alice);
    ASSERT_NE(alice_chat, nullptr) << alice.LogLines().join(QLatin1Char('|')).toStdString();
    CChatFrame* bob_chat = test::WaitForChatWindow(bob);
    ASSERT_NE(bob_chat, nullptr) << bob.LogLines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(alice_chat->Info().ChatId, bob_chat->Info().ChatId);

    QStringList expected;
    for (qsizetype i = 0; i < kChatAliceLines.size(); ++i) {
        for (const auto& [speaker, line] :
             {std::pair{alice_chat, kChatAliceLines[i]}, std::pair{bob_chat, kChatBobLines[i]}}) {
            ASSERT_TRUE(test::SayInChat(*speaker, line)) << line.toStdString();
            expected << QString::fromStdString(speaker == alice_chat ? alice.user : bob.user) + ": " + line;
            // Each line reaches both before the next is said.
            ASSERT_TRUE(test::WaitUntil(
                [&] {
                    return ChatSaidLines(test::ChatTranscript(*alice_chat)).size() == expected.size() &&
                           ChatSaidLines(test::ChatTranscript(*bob_chat)).size() == expected.size();
                },
                kProgramWait))
                << test::ChatTranscript(*alice_chat).toStdString() << "\n---\n"
                << test::ChatTranscript(*bob_chat).toStdString();
        }
    }
    EXPECT_EQ(ChatSaidLines(test::ChatTranscript(*alice_chat)), expected);
    EXPECT_EQ(ChatSaidLines(test::ChatTranscript(*bob_chat)), expected);
    MessagesPicture(*alice_chat, QStringLiteral("4"), alice.user);
    MessagesPicture(*bob_chat, QStringLiteral("4"), bob.user);

    // Alice leaves and saves the log as a document.
    {
        test::ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Exit Chat")).Press(QStringLiteral("Exit and Save"));
        alice_chat->Close();
        EXPECT_TRUE(script.finished());
    }
    EXPECT_TRUE(test::WaitUntil([&] { return test::ChatWindowOf(alice) == nullptr; }, kProgramWait));
    EXPECT_TRUE(test::WaitUntil(
        [&] { return test::ChatTranscript(*bob_chat).contains(QStringLiteral("alice has left the chat")); },
        kProgramWait))
        << test::ChatTranscript(*bob_chat).toStdString();
    const std::int64_t log = ChatDocumentNamed(alice, QStringLiteral("Chat Log ("));
    ASSERT_NE(log, 0) << alice.LogLines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(test::WaitUntil([&] { return alice.CompleteVersion(log) != 0; }, kProgramWait));
    ASSERT_TRUE(alice.WaitSettled());

    // The log is alice's document alone until she shares it.
    vellumcrest_object_info info;
    ASSERT_TRUE(alice.Info(log, vellumcrest_object_info::kShareList, info));
    EXPECT_EQ(info.get_share_list().get_share_count(), 1);
    EXPECT_TRUE(
        alice.wiring().Documents().GetHeaderName(log).startsWith(QStringLiteral("Chat Log (alice, bob) ")))
        << alice.wiring().Documents().GetHeaderName(log).toStdString();

    // Alice shares it with bob as a reader through Sharing...: the page opens
    // only once the lock for editing the list is granted, after the command
    // returned, so the answers wait for it.
    ASSERT_TRUE(alice.SelectRow(log));
    {
        test::PopupMenuChoice reader(QStringLiteral("Reader"));
        test::ModalScript script;
        script.Expect(QString::fromLatin1(kSecurityTitle))
            .Run([](QWidget* window) {
                auto* page = dynamic_cast<CDocSecurityDlg*>(window);
                ASSERT_NE(page, nullptr);
                CUsersTreeCtrl& tree = page->Editor().Tree();
                HTREEITEM bob_item = tree.FindUserItem("bob");
                ASSERT_NE(bob_item, nullptr);
                tree.SetCurrentItem(bob_item);
                static_cast<QAbstractButton*>(FindControl(&page->Editor(), kIdShareEditorPermission))
                    ->click();
                // The tree reports its change through the event queue; the
                // page's title marks it, as a person sees before OK (which
                // does nothing on an unmarked page: it is closed instead).
                if (!test::WaitUntil([page] { return page->windowTitle().endsWith(QStringLiteral(" *")); },
                                     kProgramWait)) {
                    ADD_FAILURE() << "the page never marked the change: "
                                  << page->windowTitle().toStdString();
                    page->reject();
                }
            })
            .Press(QStringLiteral("OK"));
        ASSERT_TRUE(alice.Run(kChatLogSharingCommand));
        EXPECT_TRUE(test::WaitUntil([&] { return script.finished(); }, kProgramWait))
            << alice.LogLines().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(reader.chosen());
    }
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            vellumcrest_object_info shared;
            return alice.Info(log, vellumcrest_object_info::kShareList, shared) &&
                   shared.get_share_list().get_share_count() == 2 && !alice.LockOf(log).here;
        },
        kProgramWait))
        << alice.LogLines().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(alice.WaitSettled());

    // Bob opens the log with View: a log this small downloads without a
    // question (his automatic download's limit), then the view warning is
    // acknowledged; the file holds every line of the chat.
    const std::int64_t bob_log = ChatDocumentNamed(bob, QStringLiteral("Chat Log ("));
    ASSERT_EQ(bob_log, log) << bob.LogLines().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(bob.WaitSettled());
    ASSERT_TRUE(bob.SelectRow(log));
    QString viewed;
    const std::size_t opened_before = OpenedFiles().size();
    {
        test::ModalScript warned;
        warned.Expect(QStringLiteral("Vellumcrest - View Warning")).Press(QStringLiteral("OK"));
        ASSERT_TRUE(bob.RunWhenEnabled(program_documents_test::kViewCommand));
        ASSERT_TRUE(WaitForOpened(opened_before + 1, viewed))
            << bob.LogLines().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(warned.finished());
    }
    const QByteArray content = program_documents_test::ReadBytes(viewed);
    for (const QStringList* lines : {&kChatAliceLines, &kChatBobLines})
        for (const QString& line : *lines)
            EXPECT_TRUE(content.contains(line.toUtf8())) << line.toStdString() << " in\n"
                                                         << content.toStdString();
    EXPECT_TRUE(bob.WaitSettled());
}

} // namespace
} // namespace vc::app::program_messages_test
