// A failed action of a message window reaches the messages area, whatever
// its type, before the owner's other actions are dropped: the window can
// then return to editing instead of waiting for an answer that never comes.
#include "dispatch_fixture.h"
#include "ui/shell/actions/action_types.h"

namespace vc::test {
namespace {

using vc::shell::kCreateObjects;
using vc::shell::kFailedIndex;

TEST(MessageWindowFailure, AnyFailedActionOfAMessageWindowReachesTheMessagesArea)
{
    struct Case
    {
        const char* what;
        std::int32_t type;
        std::int64_t kind;
        std::int32_t frame;
        bool reaches;
    };
    const Case cases[] = {
        {"the window's key signatures", 5, 2, 3, true},
        {"the window's create", kCreateObjects, 2, 3, true},
        {"a program message's create", kCreateObjects, 2, -1, true},
        {"key signatures of no window", 5, 0, -1, false},
        {"a document's create", kCreateObjects, 1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DispatchFixture f;
        f.pump().Queue().Add(DispatchFixture::Record(kCreateObjects, 2, 8), true);
        auto failing = DispatchFixture::Record(c.type, c.kind, 8);
        failing->area_value = c.frame;
        f.InFlight(std::move(failing), 1);
        f.harness.prompter.Answer(PromptAnswer::Ok);
        f.Respond(kFailedIndex, 1);
        EXPECT_EQ(f.messages.Called("OnCreateMessageFailed"), c.reaches);
        EXPECT_TRUE(f.pump().Queue().IsEmpty()) << "the owner's other actions are dropped";
    }
}

} // namespace
} // namespace vc::test
