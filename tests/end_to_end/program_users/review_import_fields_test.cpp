// The users import over the stand-in office, for the fields of a user
// record the name rules do not cover: an e-mail address, a phone number or
// a description that is not UTF-8 (no dialog of the program makes one, and
// the details dialog rewrites it with U+FFFD the next time OK is pressed).
// Each such record is left out with its reason, or reaches the office as
// UTF-8.
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_name_rules.h"
#include "support/ui/window_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"
#include "ui/users/export/export_users.h"
#include "ui/users/manager/user_manager_dlg.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vc::test {
namespace review_import_fields {

// Writes a user file with three damaged records and one sound one, imports it through the user
// manager of alice's program, and then compares the report shown to her with what the office has
// stored. The fixture logs alice in before the test and takes her program down before the office.
// Dialog answers go into a ModalScript and message answers into the prompter, and both have to be
// queued before the command that opens the windows.
constexpr int kUserManagerCommand = 32793;
const QString kChooserTitle = QStringLiteral("Choose a file to import");

// Builds a record in plain ASCII. The test then spoils a single field of it, so that field alone
// can be why the record is left out.
std::unique_ptr<VellumcrestExportUser> FileUser(const std::string& name, const std::string& full_name)
{
    auto user = std::make_unique<VellumcrestExportUser>();
    user->UserName = name;
    user->OfficeName = "elsewhere";
    user->FullName = full_name;
    user->Email = "someone@example.org";
    return user;
}

class ReviewImportFields : public WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        ProvisionOffice("office", {{"alice", true}, {"bob", false}});
        // An ASSERT that fails inside ProvisionOffice only leaves that function, so SetUp has to
        // look for the failure itself before it starts the program.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(alice_.InitInstance());
        ModalScript script;
        ASSERT_TRUE(LoginThroughWindow(alice_, script, "alice"));
        ASSERT_TRUE(script.finished());
    }

    void TearDown() override
    {
        // gtest runs TearDown even after SetUp has failed, so the wiring may be null or alice may
        // never have logged in; only an online program is settled and disconnected.
        if (alice_.Wiring() != nullptr && alice_.Wiring()->Data().IsOnline(true)) {
            EXPECT_TRUE(Settles(alice_));
            EXPECT_TRUE(Disconnect(alice_)) << ConnectionPane(alice_).toStdString();
        }
        alice_.ExitInstance(0);
        // Objects given to deleteLater are destroyed here, while the office they may still refer
        // to is up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WindowOverProvisionedOffice::TearDown();
    }

    QString PathOf(const std::string& name) const
    {
        return QString::fromStdString((files_.path() / name).string());
    }

    // What answers Import...: the file's path typed into the chooser, and
    // the report acknowledged.
    void AnswerImport(ModalScript& script, const QString& path)
    {
        // The script answers the file chooser, while the report is a message box and so goes to
        // the prompter.
        script.Expect(kChooserTitle).Type(QStringLiteral("fileNameEdit"), path).Press(QStringLiteral("Open"));
        prompter_.Answer(PromptAnswer::Ok);
    }

    // Returns void because ASSERT_NE leaves the function with a plain return.
    static void Click(QWidget* dialog, int button)
    {
        auto* control = qobject_cast<QAbstractButton*>(FindControl(dialog, button));
        ASSERT_NE(control, nullptr) << button;
        control->click();
    }

    // Compares whole lines, so a log line that merely contains the text does not count.
    bool Logged(const QString& line)
    {
        return alice_.Wiring()->Panes().HostView()->LogView()->Lines().contains(line);
    }
    std::string LogLines()
    {
        return alice_.Wiring()->Panes().HostView()->LogView()->Lines().join(QLatin1Char('|')).toStdString();
    }

    // A name the office does not know is expected to be a successful lookup with a null result;
    // only a failing store is reported here.
    std::unique_ptr<vellumcrest_user> OfficeUser(const std::string& name)
    {
        std::unique_ptr<vellumcrest_user> user;
        EXPECT_TRUE(IsOk(office_->store().find_user(name, user))) << name;
        return user;
    }

    TempDir files_;
    // Declared before alice_, which is built on it, so it is constructed first and destroyed last.
    ScriptedPrompter prompter_;
    app::CClientApp alice_{prompter_};
};

TEST_F(ReviewImportFields, NoFieldThatIsNotUtf8ReachesTheOffice)
{
    VellumcrestExportUsers file;
    file.Users.push_back(FileUser("erin", "Erin E"));
    // 0xE9 opens a three-byte sequence in UTF-8, but a plain "m" follows it, so the address is
    // invalid although it reads well as Latin-1.
    file.Users.back()->Email = "erin@ex\xE9mple.org";
    file.Users.push_back(FileUser("fay", "Fay F"));
    // The byte 0xFF occurs nowhere in valid UTF-8.
    file.Users.back()->Phone = "555 \xFF";
    file.Users.push_back(FileUser("gus", "Gus G"));
    // 0xC0 0xAF is an overlong form of "/" (0x2F), which UTF-8 forbids although the bits would
    // decode.
    file.Users.back()->Description = "desk \xC0\xAF";
    // The sound record shows that its damaged neighbours do not stop the import.
    file.Users.push_back(FileUser("quinn", "Quinn Q"));
    const QString path = PathOf("handed users.dat");
    ASSERT_TRUE(file.StoreToFile(path.toStdString()));

    ModalScript script;
    // The chooser opens from within this click, so its answer is queued after this one, and OK is
    // pressed once the import has returned to the manager.
    script.Expect(QString::fromLatin1(users::kUserManagerCaption))
        .Run([](QWidget* window) { Click(window, users::kIdUserManagerImport); })
        .Press(QStringLiteral("OK"));
    AnswerImport(script, path);
    RunCommand(alice_, kUserManagerCommand);
    EXPECT_TRUE(script.finished());
    ASSERT_TRUE(Settles(alice_));
    // The report is the one message expected; a second would be the office's refusal of the
    // request.
    ASSERT_EQ(prompter_.asked().size(), 1u) << "the office refused the request";
    const QString report = prompter_.asked()[0].text;
    EXPECT_TRUE(WaitUntil([&] { return Logged(QStringLiteral("User update complete")); }, kWindowLoginWait))
        << LogLines();
    EXPECT_NE(OfficeUser("quinn"), nullptr);
    for (const char* name : {"erin", "fay", "gus"}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<vellumcrest_user> user = OfficeUser(name);
        // Both outcomes pass: a record that was left out must be named in the report, and one that
        // arrived must have all three fields in valid UTF-8.
        if (user == nullptr) {
            EXPECT_TRUE(report.contains(QString::fromLatin1(name))) << report.toStdString();
            continue;
        }
        EXPECT_TRUE(vc::users::is_valid_utf8(user->get_email())) << "e-mail " << user->get_email();
        EXPECT_TRUE(vc::users::is_valid_utf8(user->get_phone())) << "phone " << user->get_phone();
        EXPECT_TRUE(vc::users::is_valid_utf8(user->get_description()))
            << "description " << user->get_description();
    }
}

} // namespace review_import_fields
} // namespace vc::test
