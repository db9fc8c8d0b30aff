// The program's security dialogs open the key signing dialogs: Key Signing
// over the caller's snapshot, and key signing on demand parented to the
// caller's window or, without one, to the main window.
#include "key_signing_bench.h"

#include "ui/security/qt_security_dialogs.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace key_signing_port_test {

TEST(QtSecurityDialogsKeySigning, OpensTheDialogsOverTheCallersData)
{
    KeySigningBench b;
    QWidget main_window;
    vc::security::QtSecurityDialogs dialogs(b.session, &main_window);
    vc::shell::KeySignatures signatures;

    b.modal.Expect(QStringLiteral("Vellumcrest - Key Signing")).Press(QStringLiteral("Cancel"));
    EXPECT_EQ(dialogs.KeySigning(b.users, QStringLiteral("alice"), QStringLiteral("office"), signatures),
              kIdCancel);

    QWidget caller;
    const struct
    {
        const char* what;
        QWidget* parent;
        QWidget* expected;
    } cases[] = {{"no parent: the main window", nullptr, &main_window},
                 {"the caller's window", &caller, &caller}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vellumcrest_object_share_list list;
        list.set_full_share("carol");
        QWidget* parent = nullptr;
        b.modal.Expect(QStringLiteral("Vellumcrest - Untrusted Users"))
            .Run([&](QWidget* window) { parent = window->parentWidget(); })
            .Press(QStringLiteral("Cancel"));
        EXPECT_EQ(dialogs.KeySigningOnDemand(b.users, list, false, signatures, c.parent), kIdCancel);
        EXPECT_EQ(parent, c.expected);
    }
    EXPECT_TRUE(b.prompter.asked().empty()) << "nothing says it is not available";
}

} // namespace key_signing_port_test
} // namespace vc::test
