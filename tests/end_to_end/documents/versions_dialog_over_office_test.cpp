// The versions dialog itself over the stand-in office: alice checks in three
// versions, opens the dialog through the Versions command, sees them listed
// and views version 2, which the real reconstruction writes into a clear,
// read-only file that OK hands to secure deletion.
#include "documents_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/shell/launch_recorder.h"
#include "ui/components/shell/native_app_launcher.h"
#include "ui/documents/versions/doc_versions_dlg.h"
#include "ui/documents/versions/versions_list_ctrl.h"
#include "ui/shell/options/user_options.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace vc::test::versions_dialog_over_office_test {
namespace {

// Builds 40 lines for each version number, so version 1 has 40, version 2 has 80 and version 3 has
// 120. Every line names its version, so no two versions share a line. The test calls this again
// for its expected sizes and bytes, so the same number must give the same text.
QByteArray VersionsContentOf(int version)
{
    QByteArray content;
    for (int line = 0; line < 40 * version; ++line)
        content +=
            "Plan line " + QByteArray::number(line) + " as of version " + QByteArray::number(version) + "\n";
    return content;
}

// Runs the action once, from the event loop, when the versions dialog is the
// active modal window; the reconstruction dialogs it opens end by themselves.
class VersionsDialogWatch
{
public:
    // Polling starts here, so build the watch before the command that opens the dialog. The
    // handlers capture this object, which must outlive them.
    explicit VersionsDialogWatch(std::function<void(CDocVersionsDlg&)> action) : action_(std::move(action))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CDocVersionsDlg*>(QApplication::activeModalWidget());
            // Another active modal window, or none, makes the cast null, and the timer simply
            // tries again 5 ms later.
            if (dialog == nullptr || !dialog->isVisible())
                return;
            // Stopped before the action is queued: the action may open dialogs with event loops of
            // their own, where a further tick would queue it a second time.
            timer_.stop();
            // Queued, so the action runs after the timer's handler has returned. With the dialog
            // as context, the call is dropped if the dialog is destroyed first, and done() stays
            // false.
            QMetaObject::invokeMethod(
                dialog,
                [this, dialog] {
                    action_(*dialog);
                    done_ = true;
                },
                Qt::QueuedConnection);
        });
        timer_.start();
    }

    bool done() const { return done_; }

private:
    std::function<void(CDocVersionsDlg&)> action_;
    QTimer timer_;
    bool done_ = false;
};

class VersionsDialogOverOffice : public DocumentsOverOffice
{
protected:
    // Declared before the member that refers to it, so it is built first and destroyed last.
    LaunchRecorder launcher_;
    ScopedDefaultNativeAppLauncher recording_{launcher_};
};

TEST_F(VersionsDialogOverOffice, AliceListsHerThreeVersionsAndViewsTheSecondFromAClearCopyThatOkDeletes)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t plan =
        MakeDocuments(*alice, {{"Plan.txt", {"Projects"}, {{"alice", kManager}}}}).at(0);
    ASSERT_NE(plan, 0);
    ASSERT_NO_FATAL_FAILURE(
        CheckInVersions(*alice, plan, {VersionsContentOf(1), VersionsContentOf(2), VersionsContentOf(3)}));
    COptions& options = alice->wiring().Central().GetUserOptions();
    options.AddTrustedExtension("txt");
    options.SetShowWarning(WarningShowFlag::View, false);

    QStringList rows;
    QString viewed;
    QByteArray viewed_content;
    // Starts as true so that the check below fails if no file was opened.
    bool viewed_writable = true;
    int result_rows = 0;
    // The action only uses EXPECT checks: an ASSERT would return early, skip accept() and leave
    // the dialog open.
    const VersionsDialogWatch watch([&](CDocVersionsDlg& dialog) {
        EXPECT_FALSE(dialog.Params().read_only);
        result_rows = dialog.List().topLevelItemCount();
        for (int row = 0; row < result_rows; ++row) {
            QStringList cells;
            for (int column : {kVersionsColumnId, kVersionsColumnCreator, kVersionsColumnFileSize,
                               kVersionsColumnDescription, kVersionsColumnType, kVersionsColumnUpDown})
                cells << dialog.List().topLevelItem(row)->text(column);
            rows << cells.join(QLatin1Char('|'));
        }
        // Rows count from 0, so row 1 is version 2.
        dialog.List().setCurrentItem(dialog.List().topLevelItem(1));
        dialog.OnView();
        // The file is read while the dialog is still open, because accepting it gets the copy
        // deleted.
        if (!launcher_.opened().empty()) {
            viewed = launcher_.opened().back().toLocalFile();
            QFile file(viewed);
            if (file.open(QIODevice::ReadOnly))
                viewed_content = file.readAll();
            viewed_writable = (QFileInfo(viewed).permissions() & QFileDevice::WriteOwner) != 0;
        }
        dialog.accept();
    });
    SelectRows(*alice, {plan});
    EXPECT_TRUE(alice->documents().EditDocumentVersions(plan, false, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return watch.done(); }, kDocumentWait));
    EXPECT_TRUE(WaitForLock(*alice, plan, {}));
    EXPECT_TRUE(Settles(alice->app));

    // Must hold before the rows are indexed below.
    ASSERT_EQ(result_rows, 3);
    // Whole kilobytes, rounded down: version 1 has 1150 bytes and shows 1, version 2 has 2310 and
    // shows 2, version 3 has 3490 and shows 3.
    const auto kb = [](int version) { return QString::number(VersionsContentOf(version).size() / 1024); };
    EXPECT_EQ(rows.at(0), QStringLiteral("1|alice|%1 KB|version 1|Full|100 / 100").arg(kb(1)));
    EXPECT_EQ(rows.at(1), QStringLiteral("2|alice|%1 KB|version 2|Delta|100 / 100").arg(kb(2)));
    EXPECT_EQ(rows.at(2), QStringLiteral("3|alice|%1 KB|version 3|Delta|100 / 100").arg(kb(3)));
    EXPECT_TRUE(viewed.endsWith(QStringLiteral("/Plan (version 2).txt"))) << viewed.toStdString();
    EXPECT_EQ(viewed_content, VersionsContentOf(2));
    EXPECT_FALSE(viewed_writable);
    // OK handed the clear copy to secure deletion.
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(viewed); }, kDocumentWait));
    EXPECT_TRUE(alice->prompter.asked().empty());
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::versions_dialog_over_office_test
