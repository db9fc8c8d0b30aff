#pragma once
// Two people's real programs side by side against the office program, as
// the documents milestone runs them, now exchanging messages, chats and an
// e-mail notification. The documents fixture brings the office, the private
// home, the first logins and the key signing; this one adds what a person
// does in the messages area and the chat windows, and keeps its pictures as
// program-messages-<step>-<user>.png.
#include "end_to_end/program_documents/program_documents_fixture.h"
#include "support/ui/program_messages.h"

#include <QTest>

namespace vc::app::program_messages_test {

using program_documents_test::GeneratedText;
using program_documents_test::kDocumentName;
using program_documents_test::ProgramDocuments;
using test::kProgramWait;
using Person = test::ProgramPerson;

class ProgramMessages : public ProgramDocuments
{
protected:
    static void MessagesPicture(const QWidget& window, const QString& step, const std::string& user)
    {
        const QString path =
            PictureFolder() +
            QStringLiteral("/program-messages-%1-%2.png").arg(step, QString::fromStdString(user));
        EXPECT_TRUE(const_cast<QWidget&>(window).grab().save(path)) << path.toStdString();
    }
    static void MessagesPicture(const Person& person, const QString& step)
    {
        MessagesPicture(person.window(), step, person.user);
    }

    // The messages the person's inbox holds now.
    static std::vector<std::int64_t> Inbox(const Person& person)
    {
        return test::MessagesInFilter(person, CMsgInterface::kInbox);
    }

    // The first message of the filter that the list before did not hold,
    // once it came (0 when none came).
    static std::int64_t NewMessageIn(const Person& person, std::uint32_t filter,
                                     const std::vector<std::int64_t>& before)
    {
        std::int64_t found = 0;
        test::WaitUntil(
            [&] {
                for (const std::int64_t id : test::MessagesInFilter(person, filter))
                    if (std::find(before.begin(), before.end(), id) == before.end())
                        found = id;
                return found != 0;
            },
            kProgramWait);
        return found;
    }

    // Marks every message of the person's read, answering the question, so
    // that the tray icon is gone and the next arrival is news again.
    static bool ReadEverything(const Person& person)
    {
        test::ShowMessageFilter(person, CMsgInterface::kInbox);
        if (test::MessagesInFilter(person, CMsgInterface::kUnread).empty())
            return true;
        test::ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest")).Press(QStringLiteral("Yes"));
        if (!person.Run(test::kMarkAllMessagesReadCommand))
            return false;
        EXPECT_TRUE(script.finished());
        return test::WaitUntil([&] { return test::MessagesInFilter(person, CMsgInterface::kUnread).empty(); },
                               kProgramWait) &&
               person.WaitSettled();
    }
};

} // namespace vc::app::program_messages_test
