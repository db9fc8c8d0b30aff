// The share-groups and share-list dialogs over a large office, at N and 4 N
// (users, sections and share groups all four times as many). The office has
// two users per section, a share group of two members for each user and one
// big group of every other user. Each dialog is shown offscreen as the
// program shows it:
//   groups open        the share-groups dialog opened and painted
//   groups big         the big group selected (the tree shows its members)
//   groups next        a small group selected (the big one takes the tree's
//                      state back, the tree is emptied and filled again)
//   groups flat        "Show flat list", then the big group selected again
//   list open          the share-list dialog opened with every other user
//                      listed, and painted
//   list flat          "Show flat list"
//   list selected      "Show selected shares only", then off again
//   list ok            OK (the chosen users read back from the tree)
// Goal: each grows linearly, a ratio of about 4 from N to 4 N (the users
// tree once looked rows up and placed them by walking every row, which
// grew with users times sections: 8 to 14). Figures in milliseconds of the
// thread's processor time, the best of three runs; a first argument gives
// another N (users).
#include "bench_support.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/users/share_groups/share_groups_dlg.h"
#include "ui/users/share_groups/share_groups_ids.h"
#include "ui/users/share_lists/share_list_bench.h"
#include "ui/users/share_lists/share_list_controls.h"
#include "ui/users/share_lists/share_list_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vc::test::kAuthorWord;
using vc::test::kReaderWord;

constexpr int kRuns = 3;
constexpr int kUsersPerSection = 2;

struct GroupsFigures
{
    double open = 1e9;
    double big = 1e9;
    double next = 1e9;
    double flat = 1e9;
};

struct ListFigures
{
    double open = 1e9;
    double flat = 1e9;
    double selected = 1e9;
    double ok = 1e9;
};

std::string UserName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "user%06d", i);
    return name;
}

// The bench's small office (its group of disabled and unknown members left
// out, so that the dialogs open without a question) grown to the size.
struct Office : vc::test::ShareListBench
{
    explicit Office(int user_count)
    {
        groups.remove_share_group(1);
        const int sections = std::max(1, user_count / kUsersPerSection);
        for (int i = 0; i < user_count; ++i)
            AddUser(UserName(i), kTrustFull).set_section_path({"Section " + std::to_string(i % sections)});
        for (int g = 0; g < user_count; ++g)
            AddGroup("group " + std::to_string(g),
                     {{UserName(g), kReaderWord}, {UserName((g * 7 + 1) % user_count), kAuthorWord}});
        std::vector<std::pair<std::string, std::int32_t>> members;
        for (int i = 0; i < user_count; i += 2)
            members.emplace_back(UserName(i), i % 4 == 0 ? kAuthorWord : kReaderWord);
        AddGroup("big", members);
        big = vc::test::ShareListOf(members);
    }

    vellumcrest_object_share_list big;
};

// The dialogs with their opening reachable, so that it can be timed without
// a modal loop.
class GroupsDialog : public vc::users::CShareGroupsDlg
{
public:
    using CShareGroupsDlg::CShareGroupsDlg;
    using CShareGroupsDlg::OnInitDialog;
};

class ListDialog : public vc::users::CShareListDlg
{
public:
    using CShareListDlg::CShareListDlg;
    using CShareListDlg::OnInitDialog;
    using CShareListDlg::OnOK;
};

void Settle()
{
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// The processor time of the work and of the events it leaves (the dialogs
// run on this one thread): other programs on the machine do not count.
template <class Work> double Timed(Work work)
{
    const double start = vc::bench::thread_cpu_seconds();
    work();
    Settle();
    return vc::bench::thread_cpu_seconds() - start;
}

void Click(QWidget& dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(FindControl(&dialog, id));
    if (button == nullptr) {
        std::fprintf(stderr, "bench_share_dialogs: no control %d\n", id);
        std::exit(1);
    }
    button->click();
}

void SelectGroup(vc::users::CShareGroupsDlg& dialog, const QString& name)
{
    CszListCtrl& list = dialog.GroupsList();
    for (int index = 0; index < list.topLevelItemCount(); ++index)
        if (list.topLevelItem(index)->text(0) == name) {
            list.setCurrentItem(list.topLevelItem(index));
            return;
        }
    std::fprintf(stderr, "bench_share_dialogs: no group %s\n", name.toStdString().c_str());
    std::exit(1);
}

GroupsFigures MeasureGroups(int users)
{
    GroupsFigures best;
    for (int run = 0; run < kRuns; ++run) {
        Office office(users);
        GroupsDialog dialog(QStringLiteral("office"), office.users, office.groups, QStringLiteral("alice"),
                            office.session, nullptr);
        best.open = std::min(best.open, Timed([&] {
                                 dialog.OnInitDialog();
                                 dialog.show();
                             }));
        best.big = std::min(best.big, Timed([&] { SelectGroup(dialog, QStringLiteral("big")); }));
        best.next = std::min(best.next, Timed([&] { SelectGroup(dialog, QStringLiteral("group 1")); }));
        best.flat = std::min(best.flat, Timed([&] {
                                 Click(dialog, vc::users::kIdGroupsFlatList);
                                 SelectGroup(dialog, QStringLiteral("big"));
                             }));
        vellumcrest_object_share_list shown;
        dialog.Tree().GetShareList(shown);
        if (shown.get_share_count() != (users + 1) / 2) {
            std::fprintf(stderr, "bench_share_dialogs: the big group shows %d members\n",
                         shown.get_share_count());
            std::exit(1);
        }
        dialog.hide();
    }
    return best;
}

ListFigures MeasureList(int users)
{
    ListFigures best;
    for (int run = 0; run < kRuns; ++run) {
        Office office(users);
        vellumcrest_object_share_list list = office.big;
        ListDialog dialog(nullptr, QStringLiteral("Share List"), QStringLiteral("Choose the users"), list,
                          office.users, office.groups, office.session, nullptr, 1, QStringLiteral("alice"));
        best.open = std::min(best.open, Timed([&] {
                                 dialog.OnInitDialog();
                                 dialog.show();
                             }));
        best.flat = std::min(best.flat, Timed([&] { Click(dialog, vc::users::kIdShowFlatList); }));
        best.selected = std::min(best.selected, Timed([&] {
                                     Click(dialog, vc::users::kIdShowSelectedOnly);
                                     Settle();
                                     Click(dialog, vc::users::kIdShowSelectedOnly);
                                 }));
        best.ok = std::min(best.ok, Timed([&] { dialog.OnOK(); }));
        if (list.get_share_count() != (users + 1) / 2) {
            std::fprintf(stderr, "bench_share_dialogs: OK gave %d users\n", list.get_share_count());
            std::exit(1);
        }
    }
    return best;
}

void Row(const char* what, double small, double large)
{
    std::printf("  %-18s %10.1f %10.1f  ratio %5.2f\n", what, small * 1000, large * 1000, large / small);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int n = argc > 1 ? std::max(8, std::atoi(argv[1])) : 2500;
    const GroupsFigures groups_small = MeasureGroups(n);
    const GroupsFigures groups_large = MeasureGroups(4 * n);
    const ListFigures list_small = MeasureList(n);
    const ListFigures list_large = MeasureList(4 * n);
    std::printf("share dialogs: N = %d users in %d sections with %d groups; 4 N = %d (ms, best of %d)\n", n,
                n / kUsersPerSection, n + 1, 4 * n, kRuns);
    std::printf("  %-18s %10s %10s\n", "", "N", "4 N");
    Row("groups open", groups_small.open, groups_large.open);
    Row("groups big", groups_small.big, groups_large.big);
    Row("groups next", groups_small.next, groups_large.next);
    Row("groups flat", groups_small.flat, groups_large.flat);
    Row("list open", list_small.open, list_large.open);
    Row("list flat", list_small.flat, list_large.flat);
    Row("list selected", list_small.selected, list_large.selected);
    Row("list ok", list_small.ok, list_large.ok);
    std::printf("  goal: each ratio about 4\n");
    return 0;
}
