// Chat logs and message archives as documents of the user: their names, what
// their files hold, and what a failed step leaves behind.
#include "create_fixture.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "support/log_capture.h"
#include "ui/documents/creation/chat_log_name.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/ports/chat_log_record.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace vc::test::create_chat_documents_test {
namespace {

using create_fixture::CreateFixture;
using doc_session_fixture::ReadBytes;
using doc_session_fixture::WriteBytes;

constexpr std::int64_t kChatStart = 1'765'000'000;
constexpr std::int64_t kChatEnd = 1'765'003'600;

// The shared sample chat. Its text is 13 characters long, which matters for the 14-byte sizes
// checked later; tests that need other participants change their own copy.
ChatLogRecord AnnAndBobChat()
{
    ChatLogRecord chat;
    chat.start_time = kChatStart;
    chat.end_time = kChatEnd;
    chat.creator = "ann";
    chat.participants = {"ann", "bob"};
    chat.log_text = "{\\rtf1 hello}";
    return chat;
}

QString TimeInName(std::int64_t time)
{
    // The time goes through the same replacement as the names under test, so the expected names
    // follow DateTimeFormat without repeating its layout.
    return CDocInterface::FileNameSafeText(QString::fromStdString(DateTimeFormat(time)));
}

// Both at(0) and the reference cast throw on a missing entry or another header type, which fails
// the calling test. The result refers to an object held by the action, so don't use it after the
// action is gone.
const VellumcrestDocument& HeaderOf(const Action& create)
{
    return dynamic_cast<const VellumcrestDocument&>(*create.create_parameters.at(0).header);
}

TEST(ChatDocumentNames, TheElevenCharactersBecomeHyphens)
{
    // Each listed character is swapped for one hyphen and the length stays the same: two slashes
    // and the colon in the date and time, then the nine characters from the backslash to the bar
    // give nine hyphens before the x.
    EXPECT_EQ(CDocInterface::FileNameSafeText("12/14/2026 07:30 \\;,*?\"<>|x"),
              "12-14-2026 07-30 ---------x");
    EXPECT_FALSE(TimeInName(kChatEnd).contains('/'));
    EXPECT_FALSE(TimeInName(kChatEnd).contains(':'));
}

// A file name here refuses control characters, and other users choose the
// names that go into one.
TEST(ChatDocumentNames, ControlCharactersAndDotsAloneBecomeHyphens)
{
    // The rows cover low control characters, delete (0x7F) and the range above it (0x85, 0x9F).
    // Each is replaced one for one, so two in a row give two hyphens. A name of one or two dots
    // would mean the current or parent folder; three dots are an ordinary name and stay, as does a
    // dot between letters.
    const struct
    {
        QString text;
        QString safe;
    } cases[] = {
        {"ann\tlee\n", "ann-lee-"},
        {"ann\x1b[2J\x7f", "ann-[2J-"},
        {"ann" + QString(QChar(0x85)) + QChar(0x9F) + "lee", "ann--lee"},
        {".", "-"},
        {"..", "--"},
        {"...", "..."},
        {"ann.lee", "ann.lee"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDocInterface::FileNameSafeText(c.text), c.safe) << c.text.toStdString();
}

TEST(CreateChatLogDoc, QueuesTheTranscriptWithItsZeroByte)
{
    CreateFixture f;
    ASSERT_TRUE(f.Begin());
    ASSERT_TRUE(f.doc.CreateChatLogDoc(AnnAndBobChat()));

    ASSERT_EQ(f.Queue().Count(), 1u);
    EXPECT_EQ(f.PumpMessages(), 1u);
    const Action& create = f.Queue().At(0);
    const QString name = "Chat Log (ann, bob) " + TimeInName(kChatEnd) + ".rtf";
    const QString path = f.WorkFolder() + "Users/alice's documents/My Chat Logs/" + name;
    EXPECT_EQ(create.file_paths, QStringList{path});
    // The literal has 13 characters; the explicit length of 14 takes in its terminating zero,
    // which the saved file must hold as well.
    EXPECT_EQ(ReadBytes(path), QByteArray("{\\rtf1 hello}", 14));
    EXPECT_EQ(create.start_text, "Creating chat log...");
    EXPECT_EQ(create.completion_text, "Chat log created");
    EXPECT_FALSE(create.version_flag);
    EXPECT_TRUE(create.upload_flag);
    EXPECT_FALSE(create.transfer_flag);
    const CreateObjectEntry& entry = create.create_parameters.at(0);
    EXPECT_TRUE(entry.fields.skip_unique_id_check);
    EXPECT_EQ(entry.fields.user_directory_timestamp, 75u);
    EXPECT_EQ(entry.fields.share_list.get_share_count(), 1);
    std::int32_t permissions = 0;
    EXPECT_TRUE(entry.fields.share_list.get_permissions("alice", permissions));
    EXPECT_EQ(permissions, 4095);
    const VellumcrestDocument& header = HeaderOf(create);
    EXPECT_EQ(QString::fromStdString(header.GetDocumentName()), name);
    EXPECT_EQ(header.GetPathFolders(),
              (std::vector<std::string>{"Users", "alice's documents", "My Chat Logs"}));
    // The description keeps both times as DateTimeFormat gives them, while the file name carries
    // the end time with its characters replaced.
    EXPECT_EQ(header.GetDescription(), "Chat Log\r\nCreator: ann\r\nParticipants: ann, bob\r\nStart Time: " +
                                           DateTimeFormat(kChatStart) +
                                           "\r\nEnd Time: " + DateTimeFormat(kChatEnd));
    const auto& version =
        dynamic_cast<const VellumcrestDocumentVersionMetadata&>(*entry.first_version_metadata);
    EXPECT_EQ(version.Size, 14u);
}

TEST(CreateChatLogDoc, TakenNamesAreNumbered)
{
    // documents_taken works as a yes or no for the plain name, while files_taken counts stray
    // files: the first has the plain name, the second the mark (1). In the last row the document
    // and a file hold the plain name and another file holds (1), so the search has to go on to
    // (2).
    struct Taken
    {
        const char* label;
        int documents_taken;
        int files_taken;
        const char* mark;
    };
    const Taken cases[] = {
        {"a document of that name", 1, 0, "(1)"},
        {"a stray file at the path", 0, 1, "(1)"},
        {"a document, then a stray file at the numbered path", 1, 2, "(2)"},
    };
    for (const Taken& c : cases) {
        SCOPED_TRACE(c.label);
        CreateFixture f;
        ASSERT_TRUE(f.Begin());
        const QString folder = f.WorkFolder() + "Users/alice's documents/My Chat Logs/";
        const QString base = "Chat Log (ann, bob) " + TimeInName(kChatEnd);
        const QString lower_base = base.toLower();
        const int documents_taken = c.documents_taken;
        // Answers the lookup by name: a nonzero id means the name is taken. The first part is the
        // file name and arrives in lower case, so it is compared with the lowered base; numbered
        // names get 0 and count as free.
        f.harness.engine.script.matching_object =
            [lower_base, documents_taken](const std::vector<std::string>& parts, std::int64_t& id) {
                id = documents_taken > 0 && parts.at(0) == (lower_base + ".rtf").toStdString() ? 9 : 0;
                return true;
            };
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int i = 0; i < c.files_taken; ++i)
            WriteBytes(folder + base + (i == 0 ? QString() : QStringLiteral("(%1)").arg(i)) + ".rtf",
                       "stray");

        ASSERT_TRUE(f.doc.CreateChatLogDoc(AnnAndBobChat()));
        EXPECT_EQ(QString::fromStdString(HeaderOf(f.Queue().At(0)).GetDocumentName()),
                  base + c.mark + ".rtf");
    }
}

TEST(CreateChatLogDoc, AParticipantsSlashStaysInTheDescriptionOnly)
{
    CreateFixture f;
    ASSERT_TRUE(f.Begin());
    ChatLogRecord chat = AnnAndBobChat();
    chat.participants = {"ann", "a/b"};
    ASSERT_TRUE(f.doc.CreateChatLogDoc(chat));
    const VellumcrestDocument& header = HeaderOf(f.Queue().At(0));
    EXPECT_EQ(QString::fromStdString(header.GetDocumentName()),
              "Chat Log (ann, a-b) " + TimeInName(kChatEnd) + ".rtf");
    EXPECT_NE(header.GetDescription().find("Participants: ann, a/b\r\n"), std::string::npos);
}

TEST(ChatLogFileName, EveryNameFitsOneFileNameAndKeepsItsTimeAndExtension)
{
    const QString time = TimeInName(kChatEnd);
    const QString tail = ") " + time + ".rtf";
    // One character of each UTF-8 length, and a mix of all four.
    const QString characters[] = {"a", QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xE4\xB8\xAD"),
                                  QString::fromUtf8("\xF0\x9F\x98\x80")};
    // Kinds 0 to 3 repeat one character, of one to four UTF-8 bytes, for all participants. Kind 4
    // gives participant i character i % 4, so the cut can fall among characters of different
    // widths.
    for (int kind = 0; kind <= 4; ++kind) {
        for (int count = 2; count <= 40; ++count) {
            // 5 kinds, 39 counts and 64 lengths make 12480 names. The checks use ASSERT so that
            // the first bad one ends the test instead of thousands being reported.
            for (int length = 1; length <= 64; ++length) {
                QStringList participants;
                for (int i = 0; i < count; ++i)
                    participants.append(characters[kind == 4 ? i % 4 : kind].repeated(length));
                const QString name = ChatLogFileName(participants, time, kMostFileNameBytes);
                const auto what = [&] {
                    return "kind " + std::to_string(kind) + ", " + std::to_string(count) +
                           " participants of " + std::to_string(length) + ": " + name.toStdString();
                };
                const QByteArray bytes = name.toUtf8();
                ASSERT_LE(static_cast<std::size_t>(bytes.size()), kMostFileNameBytes) << what();
                // A cut inside a four-byte character would leave half of a surrogate pair in the
                // QString, which does not survive the trip to UTF-8 and back.
                ASSERT_EQ(QString::fromUtf8(bytes), name) << "a character was split: " << what();
                ASSERT_FALSE(name.contains(QChar(0xFFFD))) << what();
                ASSERT_TRUE(name.startsWith("Chat Log (")) << what();
                ASSERT_TRUE(name.endsWith(tail)) << what();
                // "Chat Log (" is 10 characters long, so this takes what lies between the opening
                // bracket and the tail.
                const QString shown = name.mid(10, name.size() - 10 - tail.size());
                const QString joined = participants.join(", ");
                if (shown == joined)
                    continue;
                // Cut: the start of the list and "...", as long as fits.
                ASSERT_TRUE(shown.endsWith("...")) << what();
                ASSERT_TRUE(joined.startsWith(shown.chopped(3))) << what();
                // The next character can need up to four bytes, so a cut name may stop a little
                // short of the limit. With a limit of 255, a name of 250 bytes passes (256 > 255)
                // and one of 249 fails; this catches a cut that drops more than it has to.
                ASSERT_GT(bytes.size() + 6, static_cast<qsizetype>(kMostFileNameBytes)) << what();
            }
        }
    }
}

TEST(CreateChatLogDoc, AChatWithManyParticipantsIsSavedUnderAShortenedName)
{
    // 14 participants of 19 characters: the full name would pass the 255 bytes.
    ChatLogRecord chat = AnnAndBobChat();
    chat.participants.clear();
    // The list alone is 14 * 19 + 13 * 2 = 292 bytes with its separators. Each name uses its own
    // letter, a to n, so the first and last can be told apart in the result.
    for (char letter = 'a'; letter < 'a' + 14; ++letter)
        chat.participants.push_back(std::string(18, letter) + "1");
    const QString base = "Chat Log (" + QString::fromStdString(std::string(18, 'a')) + "1, ";
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "the name taken: numbered" : "the name free");
        CreateFixture f;
        ASSERT_TRUE(f.Begin());
        if (taken) {
            f.harness.engine.script.matching_object = [](const std::vector<std::string>& parts,
                                                         std::int64_t& id) {
                // The bracket in "chat log (" is at index 9, so a search from 10 finds one just in
                // a numbered name. The unnumbered name is thus taken (9) and the numbered one free
                // (0).
                id = parts.at(0).find('(', 10) == std::string::npos ? 9 : 0;
                return true;
            };
        }
        ASSERT_TRUE(f.doc.CreateChatLogDoc(chat));
        ASSERT_EQ(f.Queue().Count(), 1u);
        const QString name = QString::fromStdString(HeaderOf(f.Queue().At(0)).GetDocumentName());
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_TRUE(name.startsWith(base)) << name.toStdString();
        // The mark goes between the time and the extension. Its three bytes count towards the
        // limit checked above, so the shortened list has to leave room for them.
        EXPECT_TRUE(name.endsWith("...) " + TimeInName(kChatEnd) + (taken ? "(1).rtf" : ".rtf")))
            << name.toStdString();
        const QString path = f.WorkFolder() + "Users/alice's documents/My Chat Logs/" + name;
        EXPECT_EQ(f.Queue().At(0).file_paths, QStringList{path});
        EXPECT_EQ(ReadBytes(path), QByteArray("{\\rtf1 hello}", 14));
        EXPECT_NE(HeaderOf(f.Queue().At(0)).GetDescription().find(chat.participants.back()),
                  std::string::npos)
            << "the description names every participant";
    }
}

// the office takes any user name but an empty one; a participant's
// control character, kept in the file name, makes the working file name
// refused, and the log is lost like one whose name was too long.
TEST(CreateChatLogDoc, AParticipantWithAControlCharacterStillGetsTheLogSaved)
{
    const struct
    {
        const char* what;
        std::string participant;
    } cases[] = {
        {"a tab", "ann\tlee"},   {"a line feed", "ann\nlee"}, {"an escape", "ann\x1b[2J"},
        {"a delete", "ann\x7f"}, {"only dots", ".."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreateFixture f;
        ASSERT_TRUE(f.Begin());
        ChatLogRecord chat = AnnAndBobChat();
        chat.participants = {"bob", c.participant};
        EXPECT_TRUE(f.doc.CreateChatLogDoc(chat));
        EXPECT_EQ(f.Queue().Count(), 1u);
        EXPECT_TRUE(f.harness.prompter.asked().empty());
    }
}

TEST(CreateMessageArchive, TheArchiveMovesIntoPlace)
{
    CreateFixture f;
    ASSERT_TRUE(f.Begin());
    // The archive's name takes its time from the clock. Holding the clock still gives both rounds
    // the same name, so the second meets the first round's file and is marked (1).
    f.harness.clock.SetNow(kChatEnd);
    const QString folder = f.WorkFolder() + "Users/alice's documents/My Message Archives/";
    const QString name = "Message Archive " + TimeInName(kChatEnd);
    for (const char* mark : {"", "(1)"}) {
        SCOPED_TRACE(mark);
        const QString archive = f.harness.data_folder.path() + "/archive.rtf";
        // Written anew in each round because the first call moved the source away.
        WriteBytes(archive, "{\\rtf1 messages}");
        ASSERT_TRUE(f.doc.CreateMessageArchive(archive));
        const Action& create = f.Queue().At(f.Queue().Count() - 1);
        const QString path = folder + name + mark + ".rtf";
        EXPECT_EQ(create.file_paths, QStringList{path});
        EXPECT_FALSE(QFileInfo::exists(archive));
        EXPECT_EQ(ReadBytes(path), "{\\rtf1 messages}");
        EXPECT_EQ(create.start_text, "Creating message archive...");
        EXPECT_EQ(create.completion_text, "Message archive created");
        EXPECT_FALSE(create.version_flag);
        EXPECT_TRUE(create.upload_flag);
        EXPECT_EQ(HeaderOf(create).GetDescription(), "");
        // The 16 characters of the text and nothing more: unlike the chat log, the archive is
        // moved as it is and gains no zero byte.
        EXPECT_EQ(dynamic_cast<const VellumcrestDocumentVersionMetadata&>(
                      *create.create_parameters.at(0).first_version_metadata)
                      .Size,
                  16u);
    }
}

TEST(CreateMessageArchive, AFailedMoveWipesTheArchive)
{
    CreateFixture f;
    ASSERT_TRUE(f.Begin());
    // A move to another file system fails; the archive must not stay there.
    const QString archive = QStringLiteral("/dev/shm/create-chat-documents-test-%1.rtf").arg(::getpid());
    struct stat shm_status
    {
    };
    struct stat work_status
    {
    };
    // Renaming across devices fails, and that is the failure this test needs; on one device the
    // move would succeed. The two stat calls come first because st_dev means something just when
    // both have succeeded.
    if (::stat("/dev/shm", &shm_status) != 0 ||
        ::stat(f.WorkFolder().toStdString().c_str(), &work_status) != 0 ||
        shm_status.st_dev == work_status.st_dev)
        GTEST_SKIP() << "needs a second file system";
    WriteBytes(archive, "{\\rtf1 messages}");
    const LogCapture log;
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(f.doc.CreateMessageArchive(archive));
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{"Unable to move file. Archive cannot continue."});
    // Both checks matter: the file must have been wiped, not just removed.
    EXPECT_TRUE(f.Wiped(archive));
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_TRUE(log.contains_prefix("CDocInterface::CreateMessageArchive - unable to move file"));
    EXPECT_TRUE(f.Queue().IsEmpty());
}

} // namespace
} // namespace vc::test::create_chat_documents_test
