#pragma once
// The people of an office running it through their real programs, side by
// side against the office program, as the documents milestone runs them:
// alice, the officer, with carol, dave and erin whom she adds (bob of the
// provisioned office stays unused). The documents fixture brings the office,
// the private home and the first logins; this one keeps the four programs,
// the pass phrases each person holds now, and the pictures as
// program-administration-<step>-<user>.png.
#include "end_to_end/program_documents/program_documents_fixture.h"
#include "support/ui/program_administration.h"
#include "support/ui/program_archive.h"
#include "support/ui/program_users.h"
#include "ui/users/directory/user_dir_filter_state_data.h"

#include <map>
#include <string>

namespace vc::app::program_administration_test {

using program_documents_test::ProgramDocuments;
using test::kProgramWait;
using Person = test::ProgramPerson;

class ProgramAdministration : public ProgramDocuments
{
protected:
    // Password reset and account recovery on, two of three agents needed.
    static test::SecurityPolicyAnswers OfficePolicy()
    {
        test::SecurityPolicyAnswers policy;
        policy.enable_password_reset = true;
        policy.recovery_total = 3;
        policy.recovery_threshold = 2;
        return policy;
    }

    static void AdministrationPicture(const QWidget& window, const QString& step, const std::string& user)
    {
        const QString path =
            PictureFolder() +
            QStringLiteral("/program-administration-%1-%2.png").arg(step, QString::fromStdString(user));
        EXPECT_TRUE(const_cast<QWidget&>(window).grab().save(path)) << path.toStdString();
    }
    static void AdministrationPicture(const Person& person, const QString& step)
    {
        AdministrationPicture(person.window(), step, person.user);
    }

    // The person clicks "Users" in the filter tree.
    static void ShowUsers(const Person& person) { person.wiring().Central().SetFilter(users::kUsersFilter); }

    // The pass phrase the person holds now.
    QString& PassphraseOf(const Person& person) { return passphrases_[person.user]; }

    // The first login of a user alice added, with the temporary pass phrase
    // of her log; the pass phrase chosen in it is the person's from now on.
    void FirstLoginOfNewUser(Person& person, const std::map<QString, QString>& temporary)
    {
        const auto found = temporary.find(QString::fromStdString(person.user));
        ASSERT_NE(found, temporary.end()) << person.user << " is not in the log";
        ASSERT_TRUE(FirstLogin(person, found->second, false, OfficePolicy()));
        PassphraseOf(person) = test::ChosenPassphraseOf(person.user);
    }

    // The person's own file becomes a document through Import... into the
    // folder, unlocked after its upload. With secure_delete the person ticks
    // "Securely delete original file(s)", reads its warning and says Yes to
    // its question. The document's id once uploaded (0 when a step failed).
    static std::int64_t ImportOwnFile(const Person& person, const QString& file, const QString& folder,
                                      bool secure_delete)
    {
        const QString box = QStringLiteral("Securely delete original file(s)");
        test::ModalScript script;
        program_documents_test::ChooseFileToImport(script, file);
        script.Expect(program_documents_test::kImportWizardTitle)
            .Type(QString::number(kIdNamesFolderEdit), folder)
            .Tick(QStringLiteral("Keep locked after upload"), false)
            .Run([box, secure_delete](QWidget* wizard) {
                QAbstractButton* tick = test::ButtonOf(*wizard, box);
                ASSERT_NE(tick, nullptr);
                if (!secure_delete) {
                    tick->setChecked(false);
                    return;
                }
                ASSERT_FALSE(tick->isChecked());
                tick->click();
                EXPECT_TRUE(tick->isChecked());
            })
            .Press(QStringLiteral("Next >"))
            .Press(QStringLiteral("Finish"));
        if (secure_delete) {
            script.Expect(QStringLiteral("Vellumcrest - Secure Delete Warning")).Press(QStringLiteral("OK"));
            script.Expect(QStringLiteral("Vellumcrest")).Press(QStringLiteral("Yes"));
        }
        if (!person.Run(program_documents_test::kImportCommand))
            return 0;
        EXPECT_TRUE(script.finished());
        const std::int64_t id = person.FindDocument(QFileInfo(file).fileName());
        const bool uploaded = id != 0 && test::WaitUntil(
                                             [&] {
                                                 return person.CompleteVersion(id) != 0 &&
                                                        test::DocumentUploadSettled(person.wiring(), id);
                                             },
                                             kProgramWait);
        return uploaded && person.WaitSettled() ? id : 0;
    }

    // Every program disconnected and closed.
    void EveryoneLeaves()
    {
        const auto running = [](const Person& person) {
            return person.app.Wiring() != nullptr && person.window().isVisible();
        };
        for (Person* person : {&carol_, &dave_, &erin_, &alice_})
            if (running(*person) && person->connection() != "Disconnected")
                EXPECT_TRUE(test::DisconnectPerson(*person)) << person->user;
        for (Person* person : {&carol_, &dave_, &erin_, &alice_})
            if (running(*person))
                EXPECT_TRUE(test::ClosePerson(*person)) << person->user;
    }

    Person alice_{"alice"};
    Person carol_{"carol"};
    Person dave_{"dave"};
    Person erin_{"erin"};
    std::map<std::string, QString> passphrases_;
};

} // namespace vc::app::program_administration_test
