// The users tree over an office of 10,000 users in 50 sections of 10
// subsections each (20 users per subsection), in one run:
//   fill       FillTree (folders and users in order, icons, an empty share
//              list applied, the top expanded and selected)
//   set        SetShareList with 5,000 entries of mixed levels
//   get        GetShareList
//   flat       ShowFlatTree (keep the list, refill flat, apply it again)
//   paint      one full-page paint of the window into an image
// The reference builds the same items (texts of three columns, check states)
// in a QStandardItemModel under a QTreeView and paints it once. Prints
// milliseconds (best of three) and the ratio of fill to the reference's
// build; the goal is within 2 times and under 0.5 s.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/test_users.h"
#include "ui/components/ports/beeper.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/users_tree/ports/users_tree_dialogs.h"
#include "ui/components/users_tree/ports/users_tree_policy.h"
#include "ui/components/users_tree/users_tree_ctrl.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using vc::test::ratio;

// The name functions below depend on these sizes: kSections must share no factor with 7,
// kSubsections none with 3 and kUsers none with 7919, or names repeat.
constexpr int kSections = 50;
constexpr int kSubsections = 10;
constexpr int kUsersPerSubsection = 20;
constexpr int kUsers = kSections * kSubsections * kUsersPerSubsection;
// Must stay at or below half of kUsers. MakeShares takes every second user index, so a larger
// number would run past the last user and names would start to repeat.
constexpr int kShares = 5000;
constexpr int kRounds = 3;

class BenchPolicy : public UsersTreePolicy
{
public:
    std::int32_t KeyExpiryMonths() const override { return 24; }
};

// Answers Ok at once without opening a window, so a prompt raised by the tree can't block the run.
class SilentPrompter : public Prompter
{
public:
    PromptAnswer Prompt(QWidget*, const QString&, const QString&, PromptIcon, PromptButtons) override
    {
        return PromptAnswer::Ok;
    }
};

class SilentBeeper : public Beeper
{
public:
    void Beep() override {}
};

class NoWait : public WaitIndicator
{
public:
    void BeginWait() override {}
    void EndWait() override {}
};

// Gives each section a distinct name in scrambled order, so that sorting has real work: s = 0, 1,
// 2 give Section 3, 10, 17.
std::string SectionName(int s)
{
    return "Section " + std::to_string((s * 7 + 3) % kSections);
}

std::string SubsectionName(int u)
{
    return "Team " + std::to_string((u * 3 + 1) % kSubsections);
}

// Maps each index below kUsers to a different name, out of order: 0 gives user0, 1 gives user7919,
// 2 gives user5838. The largest product, 9999 * 7919, still fits in an int.
std::string UserName(int i)
{
    return "user" + std::to_string((i * 7919) % kUsers);
}

std::unique_ptr<vellumcrest_user_info> MakeDirectory()
{
    // The session outlives the users: their key sets let go of cached keys in it.
    static vc::test::KeySession session;
    // Keys are made once, for this template. Each user is a clone of it, so key creation isn't
    // repeated 10,000 times.
    const auto keyed = vc::test::make_user_with_keys(session.crypto, "template", vc::test::kSeedPassphrase);
    auto info = std::make_unique<vellumcrest_user_info>();
    int i = 0;
    for (int s = 0; s < kSections; ++s) {
        for (int u = 0; u < kSubsections; ++u) {
            // i runs on across all three loops, so i = s * 200 + u * 20 + n. For s = 1, u = 2, n =
            // 3 it is 243, which gives user4317 in Section 10, Team 7.
            for (int n = 0; n < kUsersPerSubsection; ++n, ++i) {
                auto user = keyed->clone_public();
                user->set_username(UserName(i));
                user->set_full_name("Full Name " + std::to_string(i));
                user->set_section_path({SectionName(s), SubsectionName(u)});
                user->set_security_officer(n == 0);
                // Cycles through levels 1, 2 and 3, so neighbouring users differ.
                user->trust_path.level = 1 + i % 3;
                info->add(std::move(user));
            }
        }
    }
    return info;
}

// Every share names a user of the directory, since i * 2 reaches 9998 at most, and no name occurs
// twice. The four levels take turns, 1,250 entries each.
vellumcrest_object_share_list MakeShares()
{
    vellumcrest_object_share_list list;
    const std::int32_t levels[] = {1, 499, 4095, 499 | 0x20000000};
    for (int i = 0; i < kShares; ++i)
        list.set_share(UserName(i * 2), levels[i % 4]);
    return list;
}

struct Figures
{
    // Times are in seconds. The huge start value loses to any measured time in std::min; a figure
    // that is never measured keeps it, as set, get and flat do for the reference.
    double fill = 1e9;
    double set = 1e9;
    double get = 1e9;
    double flat = 1e9;
    double paint = 1e9;
};

Figures MeasureTree(vellumcrest_user_info& users, const vellumcrest_object_share_list& shares)
{
    // These stand outside the loop so that the same services serve the tree of every round.
    BenchPolicy policy;
    NoUsersTreeDialogs dialogs;
    SilentPrompter prompter;
    SilentBeeper beeper;
    NoWait wait;
    const UsersTreeServices services{policy, dialogs, prompter, beeper, wait};
    Figures best;
    for (int round = 0; round < kRounds; ++round) {
        // A new owner and tree each round make every fill start from an empty control. Creating
        // and initialising them happens before the stopwatch starts.
        QWidget owner;
        auto* tree = new CUsersTreeCtrl(&users, "Bench", services);
        tree->Create(WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, QRect(0, 0, 500, 400),
                     &owner, 1);
        tree->Initialize(false, true);
        vc::test::Stopwatch watch;
        tree->FillTree("user0");
        best.fill = std::min(best.fill, watch.seconds());
        watch.restart();
        tree->SetShareList(shares, false);
        best.set = std::min(best.set, watch.seconds());
        watch.restart();
        vellumcrest_object_share_list back;
        tree->GetShareList(back);
        best.get = std::min(best.get, watch.seconds());
        // The shares have distinct names, so all 5,000 must come back. The check runs after the
        // time is taken, and a mismatch is only reported, not fatal.
        if (back.get_share_count() != kShares)
            std::printf("unexpected share count %d\n", back.get_share_count());
        watch.restart();
        // Painting comes before ShowFlatTree, so the page shows the foldered tree with its shares
        // set, at the same 500 by 400 size as the reference view.
        const QPixmap page = tree->grab();
        best.paint = std::min(best.paint, watch.seconds());
        watch.restart();
        tree->ShowFlatTree(true);
        best.flat = std::min(best.flat, watch.seconds());
        // A flat tree has no folders: 10,000 users plus the top item make 10,001.
        if (page.isNull() || tree->GetCount() != kUsers + 1)
            std::printf("unexpected tree state (%d items)\n", tree->GetCount());
    }
    return best;
}

Figures MeasureReference(const vellumcrest_user_info& users)
{
    Figures best;
    for (int round = 0; round < kRounds; ++round) {
        // Declared before the view, so the view is destroyed first and never outlives its model.
        QStandardItemModel model;
        model.setHorizontalHeaderLabels({"Name", "Full Name", "Permissions"});
        QTreeView view;
        view.setModel(&model);
        view.setUniformRowHeights(true);
        view.resize(500, 400);
        vc::test::Stopwatch watch;
        auto* top = new QStandardItem("Bench users");
        top->setCheckable(true);
        std::unordered_map<std::string, QStandardItem*> folders;
        // Finds a folder by key or creates it under parent on first use. The map only borrows the
        // pointers; the parent item owns them.
        const auto folder = [&](QStandardItem* parent, const std::string& key, const std::string& name) {
            auto found = folders.find(key);
            if (found != folders.end())
                return found->second;
            auto* item = new QStandardItem(QString::fromStdString(name));
            item->setCheckable(true);
            item->setCheckState(Qt::Unchecked);
            // The two empty items give folder rows the same three columns as user rows.
            parent->appendRow({item, new QStandardItem(), new QStandardItem()});
            return folders.emplace(key, item).first->second;
        };
        for (const auto& user : users.get_users()) {
            QStandardItem* section = folder(top, user->get_section(), user->get_section());
            // The key includes the section because the same ten team names recur in every section.
            // With "Team 1" alone as key, all such users would land in the first section's folder.
            QStandardItem* team =
                folder(section, user->get_section() + ";" + user->get_subsection(), user->get_subsection());
            auto* name = new QStandardItem(QString::fromStdString(user->get_username()));
            name->setCheckable(true);
            name->setCheckState(Qt::Unchecked);
            team->appendRow({name, new QStandardItem(QString::fromStdString(user->get_full_name())),
                             new QStandardItem()});
        }
        // The whole subtree is built before it joins the model, so the model doesn't signal each
        // row. It owns the items from here on.
        model.appendRow(top);
        // Sorts all levels below the top, comparing names as text, so Section 10 comes before
        // Section 2.
        top->sortChildren(0);
        view.expand(top->index());
        best.fill = std::min(best.fill, watch.seconds());
        watch.restart();
        const QPixmap page = view.grab();
        best.paint = std::min(best.paint, watch.seconds());
        if (page.isNull())
            std::printf("unexpected reference state\n");
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, whose constructor picks the platform plugin; offscreen lets the
    // run work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vc::test::Stopwatch made;
    const auto users = MakeDirectory();
    std::printf("directory made in %.0f ms\n", made.milliseconds());
    const vellumcrest_object_share_list shares = MakeShares();
    const Figures ours = MeasureTree(*users, shares);
    const Figures reference = MeasureReference(*users);
    std::printf("users tree, %d users in %d sections of %d subsections (best of %d)\n", kUsers, kSections,
                kSubsections, kRounds);
    // Seconds become milliseconds here. Only fill and paint have a reference, so only they get a
    // ratio.
    std::printf("    fill        %9.2f ms   reference %9.2f ms   ratio %5.2f\n", ours.fill * 1000,
                reference.fill * 1000, ratio(ours.fill, reference.fill));
    std::printf("    set %d      %9.2f ms\n", kShares, ours.set * 1000);
    std::printf("    get         %9.2f ms\n", ours.get * 1000);
    std::printf("    flat        %9.2f ms\n", ours.flat * 1000);
    std::printf("    paint       %9.2f ms   reference %9.2f ms   ratio %5.2f\n", ours.paint * 1000,
                reference.paint * 1000, ratio(ours.paint, reference.paint));
    return 0;
}
