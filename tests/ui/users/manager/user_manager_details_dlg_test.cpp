// The user details dialog over a users tree in user-manager mode: the checks
// of OK in their order with their balloons, what OK writes and answers, and
// the read-only and locked states.
#include "../../components/users_tree/users_tree_fixture.h"
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/users/manager/user_details_checks.h"
#include "ui/users/manager/user_manager_details_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vc::test {
namespace {

// The scripts in these tests wait for a window with this caption, so a reworded dialog title has
// to be changed here as well.
const QString kTitle = QStringLiteral("Vellumcrest - User Details");
const QString kNameTitle = QStringLiteral("Invalid User Name");
// The balloon speaks of a folder name, yet the tests expect it for a user name. The same text also
// serves control characters, which it does not list.
const QString kFolderText = QStringLiteral("A folder name cannot contain the following characters:\n\n    "
                                           "\\ / : ; , * ? \" < > |");
const QString kTakenText = QStringLiteral(
    "The user name is already in use\nNote that usernames cannot be re-used even if a user is deleted");

// Keeps the balloons instead of showing them.
class RecordingDetailsDlg : public CUserManagerDetailsDlg
{
public:
    using CUserManagerDetailsDlg::CUserManagerDetailsDlg;
    // One balloon adds one entry to each of these two lists, so entries with the same index belong
    // together.
    std::vector<QString> hints;
    std::vector<int> hint_fields;

protected:
    // Title and text are joined with " / " so that a case can compare a whole balloon as one
    // string. The field is kept as its control id, because the pointer would dangle once the
    // dialog is gone.
    void ShowFieldHint(QLineEdit* field, const QString& title, const QString& text) override
    {
        hints.push_back(title + " / " + text);
        hint_fields.push_back(ControlIdOf(field));
    }
};

// Member order matters here: registry has to exist before installed is built from it. Destruction
// runs the other way round, so the tree goes first and installed is undone while registry is still
// alive.
struct DetailsBench
{
    DetailsBench() : installed(registry) {}

    // Types the values into a new user's dialog and presses OK; a refused
    // OK is followed by Cancel. Answers the dialog's result.
    int RunNewUser(vellumcrest_user& user, const QString& name, const QString& full_name,
                   const QString& email, bool refused, std::vector<QString>& hints, std::vector<int>& fields)
    {
        // The whole script is laid down before DoModal, because that call does not return until
        // the dialog has closed.
        ModalScript modal;
        modal.Expect(kTitle)
            .Type("user_name", name)
            .Type("full_name", full_name)
            .Type("email", email)
            .Press("OK");
        // A refused OK leaves the dialog open, so without the extra Cancel DoModal would not
        // return. The visibility check shows that OK itself did not close the window.
        if (refused)
            modal.Run([](QWidget* window) { EXPECT_TRUE(window->isVisible()); }).Press("Cancel");
        // The two flags are locked and read-only, in that order; a new user's dialog has both off.
        RecordingDetailsDlg dialog(user, "Acme", tree.tree, false, false, nullptr);
        const int result = dialog.DoModal();
        // The recorded balloons are copied out because the dialog is destroyed when this function
        // returns.
        hints = dialog.hints;
        fields = dialog.hint_fields;
        return result;
    }

    PopupRegistry registry;
    ScopedPopupRegistry installed;
    utree::UsersTreeFixture tree{true};
};

// One bench serves the whole table, but the user is made anew for each case, so values written by
// the accepted case cannot show up in a later one.
TEST(UserManagerDetails, OkRefusesAtTheFirstFailedCheckWithItsBalloon)
{
    DetailsBench b;
    // A user added earlier in this session is known to the tree as well.
    auto added = make_user("newcomer");
    // The raw pointer has to be taken before the move below, which leaves added empty. The object
    // itself lives on in the users list.
    vellumcrest_user* newcomer = added.get();
    b.tree.users->add(std::move(added));
    b.tree.tree->AddUserItem(b.tree.tree->GetTopItem(), newcomer);

    // The field is a control id. The accepted case holds 0 there, which is not compared, since
    // that case expects no balloon.
    struct Case
    {
        QString name;
        QString full_name;
        QString email;
        QString hint; // empty: accepted
        int field;
    };
    std::vector<Case> cases = {
        {"   ", "Nina N", "n@x.org", kNameTitle + " / The user name cannot be empty", kIdDetailsUserNameEdit},
        {"carol", "Carol C", "c@x.org", kNameTitle + " / " + kTakenText, kIdDetailsUserNameEdit},
        {"newcomer", "New C", "c@x.org", kNameTitle + " / " + kTakenText, kIdDetailsUserNameEdit},
        // The office keys users without ASCII case: another spelling is the
        // same name.
        {"Carol", "Carol C", "c@x.org", kNameTitle + " / " + kTakenText, kIdDetailsUserNameEdit},
        {"nina", " \t", "n@x.org", "Invalid Full Name / The user's full name cannot be empty",
         kIdDetailsFullNameEdit},
        {"nina", "Nina N", "", "Invalid Email / The email address must be valid", kIdDetailsEmailEdit},
        {"nina", "Nina N", "@a.bc", "Invalid Email / The email address must be valid", kIdDetailsEmailEdit},
        {"nina", "Nina N", "a@.bc", "Invalid Email / The email address must be valid", kIdDetailsEmailEdit},
        {"nina", "Nina N", "a@bc.", "Invalid Email / The email address must be valid", kIdDetailsEmailEdit},
        {"nina", "Nina N", "a@bc.d", "Invalid Email / The email address must be valid", kIdDetailsEmailEdit},
        {"nina", "Nina N", "a@b.cd", "", 0},
        // The name is checked before the full name and the address.
        {"ni;na", "", "", kNameTitle + " / " + kFolderText, kIdDetailsUserNameEdit},
    };
    // The character is placed between two letters, as in "a;b", since trimming could take a
    // blank-like one off the ends. The control characters further down go through fromUtf8,
    // because "\xC2\x85" is two bytes for the single character U+0085.
    for (const char c : std::string("\\/:;,*?\"<>|"))
        cases.push_back({QStringLiteral("a%1b").arg(QLatin1Char(c)), "Nina N", "n@x.org",
                         kNameTitle + " / " + kFolderText, kIdDetailsUserNameEdit});
    // Control characters (a pasted name) are refused with the same balloon.
    for (const char* control : {"\x01", "\x1F", "\x7F", "\xC2\x85"})
        cases.push_back({QStringLiteral("a%1b").arg(QString::fromUtf8(control)), "Nina N", "n@x.org",
                         kNameTitle + " / " + kFolderText, kIdDetailsUserNameEdit});
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + " | " + c.full_name + " | " + c.email).toStdString());
        vellumcrest_user user;
        std::vector<QString> hints;
        std::vector<int> fields;
        // A case with a hint text is run as a refused one, which adds the closing Cancel to the
        // script.
        const int result = b.RunNewUser(user, c.name, c.full_name, c.email, !c.hint.isEmpty(), hints, fields);
        if (c.hint.isEmpty()) {
            EXPECT_EQ(result, kIdOk);
            EXPECT_TRUE(hints.empty());
        } else {
            EXPECT_EQ(result, kIdCancel);
            // Exactly one balloon proves that OK stops at the first failure: "ni;na" with an empty
            // full name and address reports the user name and nothing else. ASSERT is needed
            // because the next lines read element 0.
            ASSERT_EQ(hints.size(), 1u);
            EXPECT_EQ(hints[0], c.hint);
            EXPECT_EQ(fields[0], c.field);
            // Nothing is written before every check has passed.
            EXPECT_EQ(user.get_username(), "");
            EXPECT_EQ(user.get_full_name(), "");
        }
    }
}

TEST(UserManagerDetails, ANewUserIsWrittenTrimmedUnderTheOfficeName)
{
    DetailsBench b;
    vellumcrest_user user;
    // The user starts with another office name, so that the "Acme" expected below can only come
    // from the dialog's OK.
    user.set_officename("Elsewhere");
    std::vector<QString> hints;
    std::vector<int> fields;
    ModalScript modal;
    modal.Expect(kTitle)
        .Run([](QWidget* window) {
            EXPECT_FALSE(qobject_cast<QLineEdit*>(FindControl(window, kIdDetailsUserNameEdit))->isReadOnly());
            EXPECT_TRUE(
                qobject_cast<QCheckBox*>(FindControl(window, kIdDetailsAccountDisabled))->isEnabled());
        })
        .Type("user_name", "  mary ann \t")
        .Type("full_name", " Mary Ann ")
        .Type("email", "mary@x.org")
        .Type("phone", " 555 ")
        .Type("description", "Desk ")
        .Tick("&Security Officer")
        .Press("OK");
    RecordingDetailsDlg dialog(user, "Acme", b.tree.tree, false, false, nullptr);
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_TRUE(dialog.hints.empty());
    // Trimming takes blanks and tabs off the ends and leaves the blank between the words: "  mary
    // ann \t" becomes "mary ann".
    EXPECT_EQ(user.get_username(), "mary ann");
    EXPECT_EQ(user.get_full_name(), "Mary Ann");
    EXPECT_EQ(user.get_officename(), "Acme");
    EXPECT_EQ(user.get_email(), "mary@x.org");
    // Phone and description are stored as typed, outer blanks included, unlike the user name and
    // the full name.
    EXPECT_EQ(user.get_phone(), " 555 ");
    EXPECT_EQ(user.get_description(), "Desk ");
    EXPECT_TRUE(user.is_security_officer());
    // The dialog's box says disabled while the user stores enabled, so the unticked box has to
    // come out as true.
    EXPECT_TRUE(user.is_enabled());
}

// For an established user kIdCancel also means that OK was accepted but changed nothing that
// counts.
TEST(UserManagerDetails, AnEstablishedUserAnswersOkOnlyForARealChange)
{
    struct Case
    {
        const char* name;
        const char* full_name; // typed
        bool tick_disabled;
        int result;
    };
    // The full name is compared after trimming: "  Carol C " becomes "Carol C", equals the stored
    // name and so answers kIdCancel, while "Carol Cooper" answers kIdOk.
    const Case cases[] = {
        {"nothing changed", "Carol C", false, kIdCancel},
        {"only blanks added", "  Carol C ", false, kIdCancel},
        {"account disabled only", "Carol C", true, kIdOk},
        {"full name", "Carol Cooper", false, kIdOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog writes into the tree's own carol, so a shared bench would carry one case's
        // changes into the next.
        DetailsBench b;
        vellumcrest_user& carol = b.tree.User("carol");
        // OK checks the address here too, so carol is given one that passes.
        carol.set_email("carol@x.org");
        // The old office is replaced even in the two cases that answer kIdCancel. That answer
        // therefore does not promise callers an untouched user.
        carol.set_officename("Old office");
        ModalScript modal;
        modal.Expect(kTitle)
            .Run([](QWidget* window) {
                // The name of an established user never changes.
                auto* name = qobject_cast<QLineEdit*>(FindControl(window, kIdDetailsUserNameEdit));
                EXPECT_TRUE(name->isReadOnly());
                EXPECT_EQ(name->text(), "carol");
            })
            .Type("full_name", c.full_name);
        if (c.tick_disabled)
            modal.Tick("Account Disa&bled");
        modal.Press("OK");
        RecordingDetailsDlg dialog(carol, "Acme", b.tree.tree, false, false, nullptr);
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_TRUE(dialog.hints.empty()) << dialog.hints.front().toStdString();
        EXPECT_EQ(carol.is_enabled(), !c.tick_disabled);
        // The office name is written on every accepted OK without counting as a change.
        EXPECT_EQ(carol.get_officename(), "Acme");
    }
}

// The two states differ in reach. Locked disables the two check boxes but leaves the text fields
// and OK usable; read-only disables the boxes and OK and makes the text fields read-only as well.
TEST(UserManagerDetails, ReadOnlyAndLockedStatesDisableWhatTheyProtect)
{
    struct Case
    {
        const char* name;
        bool locked;
        bool read_only;
    };
    const Case cases[] = {{"read-only", false, true}, {"protected officer", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailsBench b;
        vellumcrest_user& dave = b.tree.User("dave");
        dave.set_email("dave@x.org");
        ModalScript modal;
        modal.Expect(kTitle)
            .Run([&](QWidget* window) {
                for (const int id : {kIdDetailsAccountDisabled, kIdDetailsSecurityOfficer})
                    EXPECT_FALSE(FindControl(window, id)->isEnabled()) << id;
                EXPECT_EQ(FindControl(window, kIdOk)->isEnabled(), !c.read_only);
                for (const int id : {kIdDetailsFullNameEdit, kIdDetailsEmailEdit, kIdDetailsPhoneEdit,
                                     kIdDetailsDescriptionEdit})
                    EXPECT_EQ(qobject_cast<QLineEdit*>(FindControl(window, id))->isReadOnly(), c.read_only)
                        << id;
                // The star marks the fields that must be filled. A read-only dialog drops it, so
                // the label is "&Username:" there and "&Username*:" in the locked one.
                const QString stars = c.read_only ? "" : "*";
                EXPECT_EQ(qobject_cast<QLabel*>(FindControl(window, kIdDetailsUserNameLabel))->text(),
                          "&Username" + stars + ":");
                EXPECT_EQ(qobject_cast<QLabel*>(FindControl(window, kIdDetailsFullNameLabel))->text(),
                          "Full &Name" + stars + ":");
                EXPECT_EQ(qobject_cast<QLabel*>(FindControl(window, kIdDetailsEmailLabel))->text(),
                          "&Email" + stars + ":");
                // dave is an officer, and the box has to go on showing that although it cannot be
                // changed.
                EXPECT_TRUE(
                    qobject_cast<QCheckBox*>(FindControl(window, kIdDetailsSecurityOfficer))->isChecked());
            })
            .Type("full_name", "Dave Dent")
            .Press("Cancel");
        RecordingDetailsDlg dialog(dave, "Acme", b.tree.tree, c.locked, c.read_only, nullptr);
        EXPECT_EQ(dialog.DoModal(), kIdCancel);
        // The name typed by the script is discarded by Cancel in both states.
        EXPECT_EQ(dave.get_full_name(), "Dave D");
    }
}

TEST(UserManagerDetails, AReadOnlyDialogsOkActsAsCancel)
{
    DetailsBench b;
    vellumcrest_user& erin = b.tree.User("erin");
    ModalScript modal;
    modal.Expect(kTitle).Run([](QWidget* window) {
        // Enter reaches OnOK even with the button disabled.
        QMetaObject::invokeMethod(window, "accept");
    });
    RecordingDetailsDlg dialog(erin, "Acme", b.tree.tree, false, true, nullptr);
    // Accepting a read-only dialog ends it like Cancel and raises no balloon, so the caller is not
    // told of a change.
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_TRUE(dialog.hints.empty());
}

TEST(UserManagerDetails, KilledBeforeItShowsEndsWithMinusTwo)
{
    DetailsBench b;
    vellumcrest_user user;
    CUserManagerDetailsDlg dialog(user, "Acme", b.tree.tree, false, false, nullptr);
    // The kill comes after construction but before DoModal, so the dialog has to remember it until
    // then. No script is prepared: a dialog that did open would have nobody to close it.
    b.registry.KillAllPopups();
    EXPECT_EQ(dialog.DoModal(), kKilledResult);
}

} // namespace
} // namespace vc::test
