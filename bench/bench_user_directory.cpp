// The user directory with 20,000 users, beside a plain QTreeView over a
// QStandardItemModel with the same twelve cells and two pictures a row:
//   refill    RefreshList over the engine's snapshot (handed over ready, so
//             that only the controller and the list count) / every item made
//   presence  10,000 presence changes, each ending its batch / setData on
//             the Username picture, the Status and the Last Activity
// Goals: both within 2 times the plain model. The best of the rounds counts.
// Options: --users N (default 20,000), --rounds N (default 5).
#include "bench_controller_parts.h"
#include "bench_support.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/shell/shell_harness.h"
#include "support/stopwatch.h"
#include "support/test_users.h"
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/list/list_column.h"
#include "ui/components/list/list_display.h"
#include "ui/shell/central/central_interface.h"
#include "ui/users/directory/user_dir_dialogs.h"
#include "ui/users/directory/user_dir_interface.h"
#include "ui/users/directory/user_dir_list_view.h"
#include "ui/users/directory/user_dir_pane_host.h"
#include "ui/users/directory/user_dir_view.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;
using vc::users::CUserDirListView;

// Both presence loops make this many changes with the same statuses and times, so their totals
// compare directly.
constexpr int kPresenceChanges = 10000;
// Indexed with i % 5 in MakeOffice, PlainPresence and main, so adding or removing an entry means
// changing all three.
const char* const kStatuses[] = {"Online", "Away", "Busy", "On The Phone", "Out To Lunch"};

// Answers at once and opens no window, so no modal dialog can stall a timed run.
class NoDialogs final : public vc::users::UserDirDialogs
{
public:
    std::optional<std::int32_t> ConfirmKeySignature(const vellumcrest_user&, const vellumcrest_user&,
                                                    QWidget*) override
    {
        return std::nullopt;
    }
    void ShowFingerprint(const vellumcrest_user&, QWidget*) override {}
};

// Builds the records from the index alone, so every round measures the same data. The caller owns
// the result.
std::unique_ptr<vellumcrest_user_info> MakeOffice(int count)
{
    auto office = std::make_unique<vellumcrest_user_info>();
    for (int i = 0; i < count; ++i) {
        // Scatters the names so the users don't arrive in sorted order: i = 1 gives user107919,
        // while i = 127 wraps round to user105710. The multiplier shares no factor with the
        // modulus, so names stay unique, which matters because presence changes address users by
        // name. The product fits an int for up to 271,182 users.
        auto user = vc::test::make_user("user" + std::to_string(100000 + (i * 7919) % 1000003));
        user->set_full_name("Full Name " + std::to_string(i));
        user->set_description("Description " + std::to_string(i % 97));
        user->set_email("user" + std::to_string(i) + "@example.org");
        user->set_phone("555 " + std::to_string(1000 + i % 9000));
        user->set_section_path({"Section " + std::to_string(i % 12), "Team " + std::to_string(i % 40)});
        // One user in three is online, 6,667 of 20,000. User 6 is "Away", since 6 % 5 = 1; user 7
        // is offline, with an empty status and a last activity of 0.
        user->online = i % 3 == 0;
        user->set_activity_text(user->online ? kStatuses[i % 5] : "");
        user->last_login = 1700000000 + i;
        user->last_activity = user->online ? 1700001000 + i : 0;
        user->last_logout = 1690000000 + i;
        user->trust_path.level = i % 4;
        office->add(std::move(user));
    }
    return office;
}

// Every row of the plain model: the same twelve texts, the same two pictures.
double FillPlainModel(const vellumcrest_user_info& office, QStandardItemModel& model,
                      const VellumcrestImageList& images)
{
    // Read once, so every time cell of the fill is formatted against the same moment.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    const auto when = [now](std::int64_t time) {
        return QString::fromStdString(ListValueText(ColumnTimeIfToday, time, now));
    };
    Stopwatch watch;
    // Inside the timed part: from the second round on, dropping the previous round's items counts
    // towards the fill. clear() also resets the columns, so their number has to be set after it.
    model.clear();
    model.setColumnCount(CUserDirListView::kColumnCount);
    for (const auto& user : office.get_users()) {
        // The items are bare pointers only until appendRow, which hands them to the model.
        QList<QStandardItem*> row;
        const QString status = QString::fromStdString(user->get_activity_text());
        auto* name = new QStandardItem(QString::fromStdString(user->get_username()));
        name->setIcon(images.Image(CUserDirListView::GetStatusImage(user->online, status)));
        row << name << new QStandardItem(QString::fromStdString(user->get_full_name()));
        auto* trust = new QStandardItem(
            QString::fromLatin1(vellumcrest_user::get_trust_level_name(user->trust_path.level)));
        trust->setIcon(images.Image(CUserDirListView::GetTrustImage(false, user->trust_path.level)));
        QStringList sections;
        // The levels become one text with backslashes between them: user 13 shows Section 1\Team
        // 13.
        for (const std::string& level : user->get_section_path())
            sections << QString::fromStdString(level);
        // Items go in by position, while PlainPresence writes through the kCol constants, so this
        // order must agree with the list view's columns.
        row << trust << new QStandardItem(user->online ? status : QString())
            << new QStandardItem(when(user->last_activity)) << new QStandardItem(when(user->last_login))
            << new QStandardItem(when(user->last_logout))
            << new QStandardItem(QString::fromStdString(user->get_description()))
            << new QStandardItem(QString::fromStdString(user->get_email()))
            << new QStandardItem(QString::fromStdString(user->get_phone()))
            << new QStandardItem(sections.join(QLatin1Char('\\')))
            << new QStandardItem(user->is_security_officer() ? QStringLiteral("Yes") : QStringLiteral("No"));
        model.appendRow(row);
    }
    // Sorting once after the last row is cheaper than keeping order on each insert. From here on a
    // row number no longer matches the user's position in the office.
    model.sort(0);
    return watch.milliseconds();
}

// Makes three separate setData calls per change, 30,000 in all, each announced to the attached
// view on its own. The model must already have rows, because the row count is used as a divisor.
double PlainPresence(QStandardItemModel& model, const VellumcrestImageList& images)
{
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    Stopwatch watch;
    for (int i = 0; i < kPresenceChanges; ++i) {
        // Steps through the rows by seven: with 20,000 rows, change 2,857 hits row 19,999 and the
        // next wraps to row 6. No row is hit twice at that size.
        const int row = (i * 7) % model.rowCount();
        const QString status = QString::fromLatin1(kStatuses[i % 5]);
        model.setData(model.index(row, CUserDirListView::kColUsername),
                      images.Image(CUserDirListView::GetStatusImage(true, status)), Qt::DecorationRole);
        model.setData(model.index(row, CUserDirListView::kColStatus), status);
        model.setData(model.index(row, CUserDirListView::kColLastActivity),
                      QString::fromStdString(ListValueText(ColumnTimeIfToday, 1700002000 + i, now)));
    }
    return watch.milliseconds();
}

// Member order matters. The rig and the controller take references to members declared above them,
// and destruction runs in reverse, so the controller goes before everything it refers to. Two
// lambdas hold this, so the object has to stay where it was built.
struct Bench
{
    Bench()
    {
        harness.frame.data_directory = harness.data_folder.path() + "/";
        // Moves the prepared snapshot out, so each one serves a single call; with nothing pending
        // the caller gets a null pointer.
        harness.engine.script.local_users_info = [this] { return std::move(pending); };
        // The && makes the session go online before the central interface starts.
        require(harness.StartOnline() && rig.central.Start({}), "online session");
        pane.InitializeView();
        pane.Initialize(&host);
        pane.resize(1280, 1024);
        pane.show();
        // Handles the events left by show() now, so that they don't fall into the first measured
        // refill.
        QApplication::processEvents();
        controller.SetActive(true);
        controller.Activate(0);
    }

    vc::test::ShellHarness harness;
    vc::bench::CentralOverFakes<vc::test::ShellHarness> rig{harness.engine, harness};
    // Set by main before each RefreshList and emptied by the engine hook.
    std::unique_ptr<vellumcrest_user_info> pending;
    vc::users::NullUserDirPaneHost host;
    vc::users::CUserDirView pane;
    NoDialogs dialogs;
    vc::users::CUserDirInterface controller{{harness.engine,
                                             rig.central,
                                             harness.frame,
                                             harness.prompter,
                                             harness.waits,
                                             dialogs,
                                             {},
                                             [this] { return &pane; },
                                             nullptr,
                                             {},
                                             {}}};
};

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which picks its platform when constructed. The final 0 keeps a
    // value already set in the environment, so the run can still use a real display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::uint64_t users = 20000;
    int rounds = 5;
    vc::bench::ReadCountAndRounds(argc, argv, "--users", users, rounds);
    const int count = static_cast<int>(users);
    Bench bench;
    const VellumcrestImageList images(0);
    QStandardItemModel model;
    QTreeView plain;
    // With a visible view attached, the plain model's time includes the view's handling of its
    // signals.
    plain.setModel(&model);
    plain.resize(1280, 1024);
    plain.show();

    double refill_best = std::numeric_limits<double>::max();
    double plain_fill_best = std::numeric_limits<double>::max();
    double presence_best = std::numeric_limits<double>::max();
    double plain_presence_best = std::numeric_limits<double>::max();
    // At least one round runs; otherwise the best times would still hold their starting maximum.
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        const std::unique_ptr<vellumcrest_user_info> office = MakeOffice(count);
        // Made before the stopwatch starts, so building the snapshot isn't charged to the refill.
        bench.pending = vellumcrest_user_info::create_from_users(office->get_users());
        Stopwatch refill;
        bench.controller.RefreshList();
        refill_best = std::min(refill_best, refill.milliseconds());
        // Keeps an empty or partial refill from passing as a fast one.
        require(bench.pane.RowCount() == count, "every user listed");
        plain_fill_best = std::min(plain_fill_best, FillPlainModel(*office, model, images));

        CUserDirListView& list = bench.pane.ListView();
        Stopwatch presence;
        for (int i = 0; i < kPresenceChanges; ++i) {
            // Same stride as PlainPresence, but it picks a user by office position and passes the
            // name, so finding the row is part of the measured work.
            const auto& user = office->get_users()[static_cast<std::size_t>((i * 7) % count)];
            bench.controller.UpdateUserPresence(QString::fromStdString(user->get_username()),
                                                QString::fromLatin1(kStatuses[i % 5]), 1700002000 + i);
        }
        presence_best = std::min(presence_best, presence.milliseconds());
        // Presence changes must update existing rows; a name that failed to match and was added as
        // new would show up here.
        require(list.RowCount() == count, "no row added by presence");
        plain_presence_best = std::min(plain_presence_best, PlainPresence(model, images));
    }
    std::printf("user directory with %d users (best of %d rounds)\n", count, rounds);
    std::printf("  RefreshList                          %9.2f ms\n", refill_best);
    std::printf("  plain model fill                     %9.2f ms\n", plain_fill_best);
    // Each best is kept separately, so the two sides may come from different rounds. 30 ms against
    // 20 ms prints 1.50; the tiny lower bound avoids dividing by zero.
    std::printf("  refill / plain                       %9.2f (goal: within 2)\n",
                refill_best / std::max(plain_fill_best, 1e-9));
    std::printf("  %d presence updates              %9.2f ms\n", kPresenceChanges, presence_best);
    std::printf("  %d plain setData                 %9.2f ms\n", kPresenceChanges, plain_presence_best);
    std::printf("  presence / plain                     %9.2f (goal: within 2)\n",
                presence_best / std::max(plain_presence_best, 1e-9));
    return 0;
}
