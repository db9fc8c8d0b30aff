// What the queue takes: the newest options win, other duplicates and
// overlapping changes are refused with a message and drop their operation,
// office data stored meanwhile fail a first configuration, share groups
// stored meanwhile fail an edit that started from older ones, and our own
// misuse (including a missing payload of each type) is fatal.
#include "action_pump_bench.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

using vc::test::ActionPumpBench;

const QString kDuplicateMessage =
    QStringLiteral("Another change of this kind is waiting to be sent. Try again when it has been sent.");

// A second options record is accepted but does not add an entry: the waiting record takes over the
// newer options, so only the latest state is sent.
TEST(ActionQueueChecks, SecondOptionsRecordHandsOverTheNewerOptions)
{
    ActionPumpBench bench;
    auto older = ActionPumpBench::Record(2, 0);
    older->user_options = std::make_unique<COptions>();
    auto newer = ActionPumpBench::Record(2, 0);
    newer->user_options = std::make_unique<COptions>();
    // Taken before the record is moved away. Moving a unique_ptr passes on the same object, so its
    // address still tells the newer options from the older ones.
    const COptions* newest = newer->user_options.get();

    EXPECT_TRUE(bench.pump.EnqueueAction(std::move(older), true));
    EXPECT_TRUE(bench.pump.EnqueueAction(std::move(newer), true));
    ASSERT_EQ(bench.pump.Queue().Count(), 1u);
    EXPECT_EQ(bench.pump.Queue().At(0).user_options.get(), newest);
}

// For these types only one record may wait at a time. The second is refused, and whatever its
// operation had already queued is removed, because the rest would make no sense without the
// refused step.
TEST(ActionQueueChecks, DuplicatesAreRefusedAndDropTheirOperation)
{
    for (const std::int32_t type : {0, 3, 4, 6, 7}) {
        SCOPED_TRACE(type);
        ActionPumpBench bench;
        bench.pump.EnqueueAction(ActionPumpBench::Record(type, bench.pump.NewOwnerID()), true);
        const std::uint32_t second_owner = bench.pump.NewOwnerID();
        // An earlier step of the second operation. After the refusal only the first record of the
        // type is left, so the count goes from 2 back to 1.
        bench.pump.EnqueueAction(ActionPumpBench::Record(10, second_owner, {1}), true);

        EXPECT_FALSE(bench.pump.EnqueueAction(ActionPumpBench::Record(type, second_owner), true));
        ASSERT_EQ(bench.pump.Queue().Count(), 1u);
        EXPECT_EQ(bench.pump.Queue().At(0).type, type);
        ASSERT_FALSE(bench.harness.frame.status_messages.empty());
        // The refusal is reported in the status line, so no prompt answer is needed here.
        EXPECT_EQ(bench.harness.frame.status_messages.back(), kDuplicateMessage);
    }
}

// Two changes of the same type may wait together only if they touch different objects, since the
// later one would have been made from data the earlier one is about to replace.
TEST(ActionQueueChecks, ObjectChangesConflictOnSharedIds)
{
    struct Case
    {
        std::vector<std::int64_t> queued;
        std::vector<std::int64_t> added;
        bool accepted;
    };
    // In the second case both lists hold 2, so position does not matter. In the third the added
    // list is empty and still conflicts, although it shares no id.
    const Case cases[] = {
        {{1, 2}, {3, 4}, true},
        {{1, 2}, {4, 2}, false},
        {{1, 2}, {}, false},
    };
    for (const std::int32_t type : {12, 13})
        for (const Case& c : cases) {
            SCOPED_TRACE(type);
            ActionPumpBench bench;
            bench.pump.EnqueueAction(ActionPumpBench::Record(type, 0, c.queued), true);
            EXPECT_EQ(bench.pump.EnqueueAction(ActionPumpBench::Record(type, 0, c.added), true), c.accepted);
            EXPECT_EQ(bench.pump.Queue().Count(), c.accepted ? 2u : 1u);
        }
}

// A first configuration of the office must not overwrite office data that was stored after the
// record was made. The check happens when the record is sent, not when it is queued, so the pump
// raises the prompt.
TEST(ActionQueueChecks, FirstOfficeConfigurationFailsOverStoredOfficeData)
{
    ActionPumpBench bench;
    // Any office data must be in the engine for the conflict to arise; a security level of 1
    // provides it.
    bench.harness.engine.script.local_office_security_level = 1;
    bench.harness.prompter.Answer(PromptAnswer::Ok);
    const std::uint32_t owner = bench.pump.NewOwnerID();
    auto configure = ActionPumpBench::Record(4, owner);
    configure->user = std::make_unique<vellumcrest_user>();
    configure->office_options = std::make_unique<COfficeOptions>();
    bench.pump.EnqueueAction(std::move(configure), true);
    // This record shares the failing record's owner and goes with it. The one after it has owner 0
    // and must be the one left.
    bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(owner), true);
    bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(0), true);

    bench.pump.PumpActionsMessageHandler();
    EXPECT_EQ(bench.Prompts(),
              (std::vector<QString>{QStringLiteral("Modify current user info and office options failed.")}));
    ASSERT_EQ(bench.pump.Queue().Count(), 1u);
    EXPECT_EQ(bench.pump.Queue().At(0).owner_id, 0u);
    EXPECT_TRUE(bench.Sent().empty());
}

std::unique_ptr<vellumcrest_share_groups> GroupsOf(const std::vector<std::pair<std::string, bool>>& groups,
                                                   const char* member = nullptr)
{
    auto record = std::make_unique<vellumcrest_share_groups>();
    // Every record built here is marked valid, so the cases differ only in their groups.
    record->set_valid(true);
    for (const auto& [name, covered] : groups) {
        auto group = std::make_unique<vellumcrest_share_group>();
        group->set_name(name);
        group->set_covered(covered);
        // The same member is put into every group when one is given; without one the groups have
        // no members set.
        if (member != nullptr)
            group->get_members().set_share(member, 1);
        record->add_share_group(std::move(group));
    }
    return record;
}

// An edit of the share groups carries the groups it started from. If the stored ones no longer
// equal that base, sending the edit would undo someone else's change, so it fails with its own
// explanation.
TEST(ActionQueueChecks, ShareGroupsStoredMeanwhileFailTheEditThatStartedBeforeThem)
{
    const struct
    {
        const char* what;
        // A function rather than a ready record, because a unique_ptr cannot be copied out of the
        // constant table; each call builds a new one.
        std::function<std::unique_ptr<vellumcrest_share_groups>()> stored;
        bool sent;
    } cases[] = {
        {"unchanged",
         [] {
             return GroupsOf({{"board", false}});
         },
         true},
        {"a group added",
         [] {
             return GroupsOf({{"board", false}, {"team", true}});
         },
         false},
        {"a group renamed",
         [] {
             // Differs from the base only in the case of one letter, so names must be compared
             // exactly.
             return GroupsOf({{"Board", false}});
         },
         false},
        {"made public",
         [] {
             return GroupsOf({{"board", true}});
         },
         false},
        {"a member added",
         [] {
             // Name and covered flag equal the base here, so the comparison has to reach the
             // members as well.
             return GroupsOf({{"board", false}}, "bob");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ActionPumpBench bench;
        bench.harness.engine.script.local_share_groups = c.stored;
        // The case that is sent raises no prompt, so no answer is scripted for it.
        if (!c.sent)
            bench.harness.prompter.Answer(PromptAnswer::Ok);
        auto edit = ActionPumpBench::Record(7, 0);
        // The edit itself adds a group that the stored record lacks. The stored groups must be
        // compared with the base and not with this new state, or the unchanged case would fail
        // too.
        edit->share_groups = GroupsOf({{"board", false}, {"edited", false}});
        edit->share_groups_base = GroupsOf({{"board", false}});
        bench.pump.EnqueueAction(std::move(edit), true);

        bench.pump.PumpActionsMessageHandler();
        EXPECT_EQ(bench.Sent(),
                  c.sent ? std::vector<std::string>{"request_set_share_groups"} : std::vector<std::string>{});
        EXPECT_EQ(bench.Prompts(),
                  c.sent ? std::vector<QString>{}
                         : std::vector<QString>{QStringLiteral(
                               "Set share groups failed.\n\nThe share groups have changed meanwhile.")});
    }
}

// --- misuse by our own code ---

void ReportToStderr(const char* text)
{
    // Death tests match their pattern against the child's standard error, so the fatal report has
    // to be written there.
    std::fputs(text, stderr);
}

// A record without the data its type needs is a mistake in our own code and must stop the program,
// not send or run something half filled. Queuing such a record is still accepted; the fault shows
// when the pump takes it.
TEST(ActionQueueChecksDeathTest, EachTypeWithoutItsPayloadIsFatalWhenSentOrRun)
{
    std::vector<std::int32_t> types;
    for (std::int32_t type = 0; type <= 30; ++type)
        types.push_back(type);
    // Listed one by one because the numbers have gaps: 31, 32, 34, 49, 53, 59, 60 and 62 are not
    // among them.
    for (const std::int32_t type :
         {33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 50, 51, 52, 54, 55, 56, 57, 58, 61})
        types.push_back(type);

    // One bench serves all types, because the guarded statement runs in a child process and its
    // records never reach this queue.
    ActionPumpBench bench;
    for (const std::int32_t type : types) {
        SCOPED_TRACE(type);
        // Types up to 30 are requests to the server and fail in MakeRequest; the higher ones are
        // steps the pump runs itself, so its own name appears in the report.
        const char* function =
            type <= 30 ? "CCentralInterface::MakeRequest" : "CCentralInterface::PumpActionsMessageHandler";
        EXPECT_DEATH_IF_SUPPORTED(
            {
                SetFatalReportHook(ReportToStderr);
                bench.pump.EnqueueAction(ActionPumpBench::Record(type, 0), true);
                bench.pump.PumpActionsMessageHandler();
            },
            function);
    }
}

TEST(ActionQueueChecksDeathTest, OtherMisuseIsFatal)
{
    struct Case
    {
        const char* name;
        std::function<void(ActionPumpBench&)> misuse;
        const char* function;
    };
    const Case cases[] = {
        {"queued before start",
         [](ActionPumpBench& bench) {
             // Stopping brings the pump back to the state in which it takes no records, so the
             // call after it is the misuse.
             bench.pump.Stop();
             bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(0), true);
         },
         "CCentralInterface::EnqueueAction"},
        {"type unset",
         [](ActionPumpBench& bench) { bench.pump.EnqueueAction(std::make_unique<Action>(), true); },
         "CCentralInterface::EnqueueAction"},
        {"type beyond 62",
         [](ActionPumpBench& bench) {
             // A number above the range passes the queue and is caught only when the pump has to
             // choose a step for it, unlike an unset type, which is refused on queuing.
             bench.pump.EnqueueAction(ActionPumpBench::Record(63, 0), true);
             bench.pump.PumpActionsMessageHandler();
         },
         "CCentralInterface::PumpActionsMessageHandler"},
        {"second record in flight",
         [](ActionPumpBench& bench) {
             // The first call fills the empty slot and is allowed. The second would overwrite a
             // record whose answer is still due.
             bench.pump.Queue().SetCurrentAction(ActionPumpBench::StatusRecord(0));
             bench.pump.Queue().SetCurrentAction(ActionPumpBench::StatusRecord(0));
         },
         "ActionQueue::SetCurrentAction"},
        {"version created twice on one record",
         [](ActionPumpBench& bench) {
             auto version = std::make_unique<Action>();
             // The setter appends, so two calls leave two objects in one record. That is accepted
             // until it is sent, as a create request covers a single object.
             version->SetCreateVersion(0, 1, 10, 1, 1, 0, nullptr, nullptr, false);
             version->SetCreateVersion(0, 1, 11, 1, 1, 0, nullptr, nullptr, false);
             bench.pump.EnqueueAction(std::move(version), true);
             bench.pump.PumpActionsMessageHandler();
         },
         "CCentralInterface::MakeRequest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new bench.
        ActionPumpBench bench;
        EXPECT_DEATH_IF_SUPPORTED(
            {
                SetFatalReportHook(ReportToStderr);
                c.misuse(bench);
            },
            c.function);
    }
}

} // namespace
