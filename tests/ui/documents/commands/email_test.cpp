// E-mail of documents and Send Email Notification: clear copies handed to
// the mail program as attachments and wiped on every way out, the step
// after the downloads an e-mail waited for, and the recipients the
// notification wizard is offered with the flag of those who share every
// selected document.
#include "../controller/work_with_fixture.h"
#include "ui/documents/controller/doc_interface_area.h"
#include "ui/messages/mail/xdg_email_launcher.h"
#include "ui/shell/options/user_options.h"

#include <QDirIterator>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace vc::test::email_documents_test {
namespace {

using Recipient = RecordingDocumentMail::Recipient;

// The tests compare prompts with these texts in full, line breaks included, so a change of wording
// in the program has to be made here as well.
const QString kSmtpQuestion =
    QStringLiteral("Your email transport protocol is currently set to SMTP.\n"
                   "This email must be sent using MAPI.\n\nDo you wish to continue?");
const QString kNoMailProgram =
    QStringLiteral("No e-mail program is available.\n\nThis email cannot be sent.");
// Closing this box is the signal for wiping the attachments. Until then the mail program may still
// need to read them.
const QString kAttachedNotice =
    QStringLiteral("The documents are attached to a new message in your e-mail program.\n\n"
                   "Click OK once you have sent or discarded it: their clear copies will then be securely "
                   "deleted.");
const QString kCreateFailed = QStringLiteral("Error creating email.");
const QString kWriteFailed =
    QStringLiteral("Error: Unable to write document data to file.\n\nEmail will not continue.");
const QString kNotShared = QStringLiteral("None of the selected documents are shared with other users.");
// This is the head of the notice; the tests append the user names to it, one on a line.
const QString kLeftOut =
    QStringLiteral("These users are no longer known here and are left out of the e-mail notification:\n\n");
const QString kNoLongerExists = QStringLiteral("One of the selected documents no longer exists.");

class EmailFixture : public work_with_fixture::WorkWithFixture
{
public:
    EmailFixture()
    {
        // The tests compare the complete list of prompts and queue answers just for those, so an
        // extra warning would upset both.
        harness.frame.options.SetShowWarning(WarningShowFlag::Email, false);
        // The queue takes each file away at once, as the real one does.
        harness.secure_deleter.moves_files = true;
    }
    void UseSmtp() { harness.frame.options.SetLocalItem(&COptions::LocalItems::email_transport, 1); }
    // The paths the reconstruction wrote, in order.
    QStringList WrittenPaths() const
    {
        // These are the paths the reconstruction was asked to write, taken from the recorded
        // requests. They are listed even when the write then fails, which lets a test check that a
        // half-written file was wiped too.
        QStringList paths;
        for (const WriteRequest& request : requests)
            for (const std::string& path : request.paths)
                paths.append(QString::fromStdString(path));
        return paths;
    }
    // Every file left below the temporary folder.
    QStringList TempFiles()
    {
        QStringList files;
        // Hidden and system files are included and sub-folders are searched, because the clear
        // copies are laid out in folders and a leftover under a dotted name must count as well.
        QDirIterator it(folders.GetTempFolder(false), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }
};

TEST(EmailDocuments, EveryWayOutSendsAsToldAndLeavesNoClearCopy)
{
    struct Case
    {
        const char* name;
        bool smtp;
        // The write request is still made in this case, so it goes together with a true value for
        // the written field below.
        bool write_fails;
        bool available;
        bool succeeds;
        std::vector<PromptAnswer> answers;
        std::vector<QString> prompts;
        // True means that both paths were requested, not that the writing succeeded: the failing
        // write has true here as well.
        bool written;
        // Counts the attempts handed to the launcher, successful or not. When the mail program
        // fails it is 1, and when none is available it is 0 although the files were written.
        std::size_t launched;
        std::vector<QString> statuses;
    };
    const std::vector<Case> cases = {
        {"SMTP transport, No: nothing written or sent",
         true,
         false,
         true,
         true,
         {PromptAnswer::No},
         {kSmtpQuestion},
         false,
         0,
         {}},
        {"SMTP transport, Yes: sent through the mail program",
         true,
         false,
         true,
         true,
         {PromptAnswer::Yes, PromptAnswer::Ok},
         {kSmtpQuestion, kAttachedNotice},
         true,
         1,
         {"Launching email...", "Email sent"}},
        {"mail program: sent, then the notice",
         false,
         false,
         true,
         true,
         {PromptAnswer::Ok},
         {kAttachedNotice},
         true,
         1,
         {"Launching email...", "Email sent"}},
        {"the mail program fails",
         false,
         false,
         true,
         false,
         {PromptAnswer::Ok},
         {kCreateFailed},
         true,
         1,
         {"Launching email...", "Error creating email"}},
        {"no mail program", false, false, false, true, {PromptAnswer::Ok}, {kNoMailProgram}, true, 0, {}},
        {"writing fails part way: nothing sent, what was written wiped",
         false,
         true,
         true,
         true,
         {PromptAnswer::Ok},
         {kWriteFailed},
         true,
         0,
         {}},
    };
    // A new fixture for each case keeps queued answers, recorded launches and options of one case
    // from reaching the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmailFixture f;
        ASSERT_TRUE(f.Begin());
        f.Know(1);
        f.Know(2, {.name = "Budget.ods"});
        if (c.smtp)
            f.UseSmtp();
        f.write_fails = c.write_fails;
        f.mail.launcher.available = c.available;
        f.mail.launcher.succeeds = c.succeeds;
        for (const PromptAnswer answer : c.answers)
            f.harness.prompter.Answer(answer);

        // False even for an e-mail that went out. The result does not tell success from failure
        // here; it is true in the test below, where the e-mail has to wait for a download.
        EXPECT_FALSE(f.doc.EmailDocuments({1, 2}));

        EXPECT_EQ(f.PromptTexts(), c.prompts);
        EXPECT_EQ(f.mail.launcher.launched.size(), c.launched);
        const QStringList written = f.WrittenPaths();
        // Two documents are sent, so a case that reaches the writing has two paths. When SMTP is
        // declined there are none, since that question comes before any clear copy is made.
        EXPECT_EQ(written.size(), c.written ? 2 : 0);
        for (const QString& path : written)
            EXPECT_TRUE(f.Wiped(path)) << path.toStdString();
        // The loop above covers the paths known from the requests. This looks at the disk instead
        // and would also find a clear copy that no request mentions.
        EXPECT_TRUE(f.TempFiles().isEmpty());
        // All three texts are checked both ways. When the mail program fails, "Launching email..."
        // and "Error creating email" must have been shown and "Email sent" must not.
        for (const char* status : {"Launching email...", "Email sent", "Error creating email"}) {
            const bool expected =
                std::find(c.statuses.begin(), c.statuses.end(), QString(status)) != c.statuses.end();
            EXPECT_EQ(f.StatusShown(status), expected) << status;
        }
    }
}

TEST(EmailDocuments, EachWrittenFileIsOneAttachmentWithItsPathUnharmed)
{
    EmailFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1, {.name = "My \"quoted\" plan.odt", .folders = {"Team A"}});
    // Quotes, a variable, a semicolon and spaces would split or change the path if it went through
    // a shell. Together with the double quotes in document 1 they show that the path is handed
    // over as plain data.
    f.Know(2, {.name = "it's a 'note' $HOME.txt", .folders = {"Team A", "B; rm -rf x"}});
    f.pane.selected = {1, 2};
    f.harness.prompter.Answer(PromptAnswer::Ok);

    EXPECT_FALSE(f.doc.EmailDocumentsCommand());

    ASSERT_EQ(f.mail.launcher.launched.size(), 1u);
    // A reference to the recorded launch. The lists sorted below are copies, so this one keeps the
    // order in which the attachments were handed over.
    const vc::mail::MailLaunch& mail = f.mail.launcher.launched[0];
    QStringList attached = mail.attachments;
    QStringList written = f.WrittenPaths();
    // Both lists are sorted because the test does not fix the order of the attachments, just that
    // the two sets of paths are the same.
    attached.sort();
    written.sort();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(attached, written);
    // Subject, text and addresses stay empty, so they are left for the user to fill in within the
    // mail program.
    EXPECT_TRUE(mail.subject.isEmpty());
    EXPECT_TRUE(mail.body.isEmpty());
    EXPECT_TRUE(mail.addresses.isEmpty());
    // The mail program gets each path as one argument of its own.
    QStringList expected{"--utf8"};
    // Two attachments make five arguments: the first option, then twice the attach option followed
    // by an unquoted path. Any quoting added to a path would make the lists differ.
    for (const QString& path : mail.attachments)
        expected << "--attach" << path;
    EXPECT_EQ(vc::mail::XdgEmailLauncher::Arguments(mail), expected);
    // The document may be in either place, as the order is left open. Its folder must appear in
    // the path and the quotes in its name must survive as they are.
    EXPECT_TRUE(mail.attachments[0].endsWith("/Team A/My \"quoted\" plan.odt") ||
                mail.attachments[1].endsWith("/Team A/My \"quoted\" plan.odt"));
}

TEST(EmailDocuments, ClearCopiesOutliveTheNoticeAndGoWhenItCloses)
{
    struct Case
    {
        const char* name;
        bool session_ends_under_the_notice;
    };
    for (const Case& c : {Case{"answered", false}, Case{"closed by the session's end", true}}) {
        SCOPED_TRACE(c.name);
        EmailFixture f;
        ASSERT_TRUE(f.Begin());
        f.Know(1);
        // A box closed by the end of the session is played by the answer Cancel. The clear copies
        // have to go in that case just as after OK.
        f.harness.prompter.Answer(c.session_ends_under_the_notice ? PromptAnswer::Cancel : PromptAnswer::Ok);
        // Counts the files looked at inside the hook. Without it the test would pass even if the
        // notice never appeared and none of the checks in the hook ran.
        int checked = 0;
        f.harness.prompter.on_prompt = [&](const QString& text) {
            // A fatal check inside a lambda leaves just the lambda, not the test. The count
            // checked after the command catches that case.
            ASSERT_EQ(text, kAttachedNotice);
            for (const QString& path : f.mail.launcher.launched.at(0).attachments) {
                // While the notice is open the copy must exist and must not have been handed to
                // the deleter. Wiping right after the launch would take the file away before the
                // mail program has read it.
                EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
                EXPECT_FALSE(f.Wiped(path)) << path.toStdString();
                ++checked;
            }
            // The session changes state while the box is open, so the command comes back from its
            // prompt into a session that has ended and still has to clean up.
            if (c.session_ends_under_the_notice)
                f.harness.frame.session_state = vc::shell::FrameSessionState::Disconnected;
        };

        EXPECT_FALSE(f.doc.EmailDocuments({1}));

        EXPECT_EQ(checked, 1);
        ASSERT_EQ(f.mail.launcher.launched.size(), 1u);
        for (const QString& path : f.mail.launcher.launched[0].attachments)
            EXPECT_TRUE(f.Wiped(path)) << path.toStdString();
        EXPECT_TRUE(f.TempFiles().isEmpty());
    }
}

TEST(EmailDocuments, DocumentsNotDownloadedAreSentFromTheStepAfterTheDownloads)
{
    EmailFixture f;
    ASSERT_TRUE(f.Begin());
    // Just this document lacks content; document 2 is ready. The e-mail as a whole still waits, so
    // that both go out in one message.
    f.Know(1, {.synced = 1, .missing = 500});
    f.Know(2, {.name = "Budget.ods"});
    f.dialogs.download_answers = {kPromptOk};

    // True stands for an e-mail put off until the downloads are done, in contrast to the false of
    // the cases above.
    EXPECT_TRUE(f.doc.EmailDocuments({1, 2}));

    // Not even document 2, which could be written already, is put on disk in clear while the
    // download is pending.
    EXPECT_TRUE(f.requests.empty());
    EXPECT_TRUE(f.mail.launcher.launched.empty());
    ASSERT_EQ(f.dialogs.download_prompts.size(), 1u);
    EXPECT_EQ(f.dialogs.download_prompts[0].participle, "emailed");
    EXPECT_EQ(f.dialogs.download_prompts[0].verb, "Email");
    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& download = f.Queue().At(0);
    ASSERT_EQ(download.follow_ups.size(), 1u);
    EXPECT_EQ(download.follow_ups[0]->type, 51);
    // Copied out of the action, so the list used further down does not depend on the queue keeping
    // that action in place.
    const std::vector<std::int64_t> ids = download.follow_ups[0]->object_ids;
    // The follow-up names both documents, including the one that needed no download. With document
    // 1 alone the later e-mail would lack the second attachment.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));
    // Nothing waits in the temporary folder meanwhile.
    EXPECT_TRUE(
        QDir(f.folders.GetTempFolder(false)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // The downloads are done: the step runs the e-mail through the documents area.
    f.docs[1].synced = 2;
    // Nothing missing any more: without this the second attempt would find document 1 incomplete
    // again.
    f.docs[1].missing = 0;
    f.harness.prompter.Answer(PromptAnswer::Ok);
    DocInterfaceArea area;
    // The area passes the call on to the object attached to it, so this has to come before the
    // e-mail is started through it. The area is declared after the fixture and is therefore
    // destroyed before it.
    area.Attach(&f.doc);
    area.EmailDocuments(ids);

    ASSERT_EQ(f.mail.launcher.launched.size(), 1u);
    EXPECT_EQ(f.mail.launcher.launched[0].attachments.size(), 2);
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kAttachedNotice});
    EXPECT_TRUE(f.TempFiles().isEmpty());
}

// --- Send Email Notification ---

struct SharedDocument
{
    std::int64_t id;
    std::string name;
    std::vector<std::string> folders;
    // The list includes alice, who is in the lists of all cases but never among the expected
    // recipients. A document with alice alone counts as shared with nobody else.
    std::vector<std::string> sharers;
    // On the list with a removed entry: no longer sharing.
    std::vector<std::string> removed = {};
};

class NotificationFixture : public commands_fixture::CommandsFixture
{
public:
    NotificationFixture()
    {
        // The lookup reads unknown_users at the time of the call, so a test can fill that set
        // after the fixture is built. Full name and address are derived from the user name in the
        // way Offered() expects them.
        harness.engine.script.local_user =
            [this](const std::string& name) -> std::unique_ptr<vellumcrest_user> {
            // Null is how the engine script says that the local database has no such user.
            if (unknown_users.count(name) != 0)
                return nullptr;
            auto user = std::make_unique<vellumcrest_user>();
            user->set_username(name);
            user->set_full_name(name + " Full");
            user->set_email(name + "@example.org");
            return user;
        };
    }
    // The function captured this and reads a member that is destroyed before the base class part,
    // so it is taken out first.
    ~NotificationFixture() { harness.engine.script.local_user = nullptr; }
    // A copied fixture would keep a lookup that points into the first one.
    NotificationFixture(const NotificationFixture&) = delete;
    NotificationFixture& operator=(const NotificationFixture&) = delete;

    void Share(const SharedDocument& document)
    {
        KnowDocument(document.id, document.name, false, document.folders);
        vellumcrest_object_share_list list;
        for (const std::string& user : document.sharers)
            list.set_full_share(user);
        for (const std::string& user : document.removed) {
            // Sharing first and then withdrawing leaves the removed entry on the list. Leaving the
            // user out altogether would not test that such an entry is passed over.
            list.set_full_share(user);
            list.unshare(user);
        }
        harness.engine.script.share_lists[document.id] = list;
    }

    std::set<std::string> unknown_users;
};

// Builds the recipient the wizard should receive. The suffix and the address must stay in step
// with the user made in the NotificationFixture constructor, or the comparisons fail for reasons
// that have nothing to do with the command.
Recipient Offered(const std::string& name, bool on_every_share_list)
{
    return {QString::fromStdString(name), QString::fromStdString(name + " Full"),
            QString::fromStdString(name + "@example.org"), on_every_share_list};
}

TEST(SendEmailNotification, OffersEveryoneWhoSharesAndFlagsThoseWhoShareAll)
{
    struct Case
    {
        const char* name;
        std::vector<SharedDocument> documents;
        std::set<std::string> unknown_users;
        bool wizard;
        QStringList names;
        // Runs parallel to the names, with one path for each document offered. A document without
        // folders still has its entry, an empty string, so the positions keep matching.
        QStringList paths;
        // The flag counts among the documents that are shared with somebody else. If Plan has anna
        // and bert and Budget has anna, anna is on 2 of 2 and keeps it, bert is on 1 of 2 and
        // loses it. If Plan has alice alone, it drops out, and bert on Budget is on 1 of 1.
        std::vector<Recipient> recipients;
        // A line break inside a user name is expected back as one U+FFFD character, so a name
        // cannot add a line of its own to the notice.
        std::vector<QString> prompts;
    };
    const std::vector<Case> cases = {
        {"shared with nobody else: the message",
         {{1, "Plan.odt", {}, {"alice"}}, {2, "Budget.ods", {}, {"alice"}, {"anna"}}},
         {},
         false,
         {},
         {},
         {},
         {kNotShared}},
        {"a document shared with nobody else adds nothing",
         {{1, "Plan.odt", {}, {"alice"}}, {2, "Budget.ods", {"Team"}, {"alice", "bert"}}},
         {},
         true,
         {"Budget.ods"},
         {"Team"},
         {Offered("bert", true)},
         {}},
        {"both share with A, one also with B: only A keeps the flag",
         {{1, "Plan.odt", {}, {"alice", "anna", "bert"}}, {2, "Budget.ods", {}, {"alice", "anna"}}},
         {},
         true,
         {"Plan.odt", "Budget.ods"},
         {"", ""},
         {Offered("anna", true), Offered("bert", false)},
         {}},
        {"a user first met on a later document is not flagged",
         {{1, "Plan.odt", {}, {"alice", "anna"}}, {2, "Budget.ods", {}, {"alice", "anna", "bert"}}},
         {},
         true,
         {"Plan.odt", "Budget.ods"},
         {"", ""},
         {Offered("anna", true), Offered("bert", false)},
         {}},
        {"a removed entry is no share",
         {{1, "Plan.odt", {}, {"alice", "anna", "bert"}}, {2, "Budget.ods", {}, {"alice", "anna"}, {"bert"}}},
         {},
         true,
         {"Plan.odt", "Budget.ods"},
         {"", ""},
         {Offered("anna", true), Offered("bert", false)},
         {}},
        {"names and backslash-joined folders in list order",
         {{1, "Plan.odt", {"Users", "alice's documents"}, {"alice", "anna"}},
          {2, "Notes", {"Projects", "2024", "Q1"}, {"alice", "anna"}}},
         {},
         true,
         {"Plan.odt", "Notes"},
         {"Users\\alice's documents", "Projects\\2024\\Q1"},
         {Offered("anna", true)},
         {}},
        {"a user missing from the local database is left out and named, the others offered",
         {{1, "Plan.odt", {}, {"alice", "anna", "ghost\nSent: yesterday"}}},
         {"ghost\nSent: yesterday"},
         true,
         {"Plan.odt"},
         {""},
         {Offered("anna", true)},
         {kLeftOut + "ghost\uFFFDSent: yesterday"}},
        {"only users missing from the local database: named, then nobody to tell",
         {{1, "Plan.odt", {}, {"alice", "ghost"}}},
         {"ghost"},
         false,
         {},
         {},
         {},
         {kLeftOut + "ghost", kNotShared}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationFixture f;
        ASSERT_TRUE(f.Begin());
        f.unknown_users = c.unknown_users;
        for (const SharedDocument& document : c.documents) {
            f.Share(document);
            // Selected in the order of the table, which is the order the expected names and paths
            // follow.
            f.pane.selected.push_back(document.id);
        }
        // One OK for each expected box. The last case needs two: the notice about the missing
        // user, then the message that nobody is left to tell.
        for (std::size_t i = 0; i < c.prompts.size(); ++i)
            f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.SendEmailNotification());

        EXPECT_EQ(f.PromptTexts(), c.prompts);
        ASSERT_EQ(f.mail.wizard_runs.size(), c.wizard ? 1u : 0u);
        // Without a wizard there is no recorded run, and the checks below would read an entry that
        // does not exist.
        if (!c.wizard)
            continue;
        const RecordingDocumentMail::WizardRun& run = f.mail.wizard_runs[0];
        EXPECT_EQ(run.central, f.central.get());
        EXPECT_EQ(run.kind, EMAIL_NOTIFICATION_PARAMS::kDocuments);
        EXPECT_EQ(run.names, c.names);
        EXPECT_EQ(run.paths, c.paths);
        EXPECT_EQ(run.recipients, c.recipients);
    }
}

TEST(SendEmailNotification, TheLeftOutNoticeNamesTwentyUsersAtMostAndCountsTheRest)
{
    // The two sides of the limit: 20 names are all shown without a last line, while 21 show 20
    // names and "and 1 more".
    for (const int left_out : {20, 21}) {
        SCOPED_TRACE(left_out);
        NotificationFixture f;
        ASSERT_TRUE(f.Begin());
        SharedDocument document{1, "Plan.odt", {}, {"alice", "anna"}};
        QStringList shown;
        for (int i = 0; i < left_out; ++i) {
            // Starting at 100 gives all names three digits, so their alphabetical order is the
            // order they are added in and the expected text is the same under either.
            const std::string name = "ghost" + std::to_string(100 + i);
            document.sharers.push_back(name);
            f.unknown_users.insert(name);
            if (i < 20)
                shown.append(QString::fromStdString(name));
        }
        if (left_out > 20)
            shown.append(QStringLiteral("and %1 more").arg(left_out - 20));
        f.Share(document);
        f.pane.selected = {1};
        f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.SendEmailNotification());

        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kLeftOut + shown.join(QLatin1Char('\n'))});
        // However many users are left out, the one who is known must still reach the wizard.
        EXPECT_EQ(f.mail.wizard_runs.size(), 1u) << "anna is still offered";
    }
}

TEST(SendEmailNotification, AVanishedDocumentEndsTheCommandWithItsMessage)
{
    NotificationFixture f;
    ASSERT_TRUE(f.Begin());
    f.Share({1, "Plan.odt", {}, {"alice", "anna"}});
    // Document 7 was never made known, so it stands for one that vanished after it was selected.
    // It comes second, which means the command has already met a valid, shared document before it.
    f.pane.selected = {1, 7};
    f.harness.prompter.Answer(PromptAnswer::Ok);

    EXPECT_FALSE(f.doc.SendEmailNotification());

    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kNoLongerExists});
    // The wizard does not open with the remaining document alone; the command ends as a whole.
    EXPECT_TRUE(f.mail.wizard_runs.empty());
}

} // namespace
} // namespace vc::test::email_documents_test
