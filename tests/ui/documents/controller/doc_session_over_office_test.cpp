// The documents controller's session over the real engine offline: the
// session end packs the work files into the encrypted local state, and the
// next session's start brings them back byte for byte.
#include "doc_session_fixture.h"
#include "end_to_end/end_to_end_support.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "support/ui/content_checksums.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/engine/client_engine.h"

#include <gtest/gtest.h>

namespace vc::test::doc_session_over_office_test {
namespace {

using doc_session_fixture::ReadBytes;
using doc_session_fixture::WriteBytes;

class DocSessionOverOffice : public EndToEnd
{
};

TEST_F(DocSessionOverOffice, WorkFilesLeaveTheDiskEncryptedAndComeBackIdentical)
{
    Engine& alice = engine();
    // One online session leaves alice's local database behind.
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.end();

    DocInterfaceFixture f;
    const ScopedPopupRegistry installed_popups{f.harness.frame.popups};
    vc::shell::ClientEngine client(alice.client);
    client.set_callbacks(
        vc::shell::MakeEngineCallbacks(engine_notification_user_data(f.harness.window.target())));
    const auto start_offline = [&] {
        const bool started =
            client.open(0, "", 0, "", "", "127.0.0.1", port(), 30, alice.folder.path().string(), false,
                        "alice", "office", ObfuscatedString(passphrase_of("alice").c_str())) &&
            client.start_offline();
        f.harness.frame.SetOffline();
        return started;
    };
    CDocInterface doc{{client,
                       *f.central,
                       f.harness.frame,
                       f.folders,
                       f.harness.prompter,
                       f.harness.waits,
                       f.harness.clock,
                       f.harness.launcher,
                       f.dialogs,
                       f.checker,
                       {},
                       {},
                       {},
                       nullptr,
                       {}}};

    ASSERT_TRUE(start_offline());
    ASSERT_TRUE(doc.Start({}));
    const QString work = f.folders.GetWorkingFolder(true);
    const QString edited = work + "Plans/budget.xls";
    const QString viewed = work + "minutes.txt";
    QByteArray content;
    for (int i = 0; i < 300000; ++i)
        content.append(static_cast<char>(i * 7 + i / 251));
    WriteBytes(edited, content);
    // The viewing copy as the program wrote it: read-only, its list recorded.
    WriteBytes(viewed, "read only");
    ASSERT_TRUE(SetFileReadOnly(viewed.toStdString(), true));
    f.checker.CompareChecksums();
    doc.GetStateObject().AddWork(1, 2, true, edited.toStdString(), {});
    doc.GetStateObject().AddWork(2, 1, false, viewed.toStdString(), ChecksumsOf("read only"));
    doc.SessionStateInit(false);
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    EXPECT_TRUE(doc.WipeList().contains(edited));
    EXPECT_TRUE(doc.WipeList().contains(viewed));
    doc.ResetSession();
    client.stop_offline();
    // The secure deleter took both; what it does with them is its own affair.
    QFile::remove(edited);
    QFile::remove(viewed);

    ASSERT_TRUE(start_offline());
    ASSERT_TRUE(doc.Start({}));
    EXPECT_EQ(ReadBytes(edited), content);
    EXPECT_FALSE(QFile::exists(viewed)) << "a read-only copy is not kept over an orderly stop";
    // Restored once: the stored files went with the state's next store.
    doc.ResetSession();
    client.stop_offline();
    QFile::remove(edited);
    ASSERT_TRUE(start_offline());
    ASSERT_TRUE(doc.Start({}));
    EXPECT_FALSE(QFile::exists(edited));
    doc.ResetSession();
    client.stop_offline();
}

} // namespace
} // namespace vc::test::doc_session_over_office_test
