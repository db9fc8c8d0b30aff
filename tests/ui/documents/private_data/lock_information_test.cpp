// Lock information: who holds the selected document's lock and since when,
// with "locally" or "not locally" for alice's own lock.
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "private_data_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::lock_information_test {
namespace {

using private_data_fixture::DocumentSpec;
using private_data_fixture::PrivateDataFixture;

constexpr std::int64_t kLockedAt = 1'650'000'000;

TEST(LockInformation, NamesTheHolderAndTheTime)
{
    // The expected time comes from the engine's own formatter, so the test checks where the time
    // appears and does not depend on the time zone.
    const QString at = QString::fromStdString(LongDateTimeFormat(kLockedAt));
    struct Case
    {
        const char* name;
        bool here;
        bool elsewhere;
        std::string holder;
        QString text;
    };
    // bob's lock and alice's second one have the same flags, so the suffix depends on the holder
    // being the current user. Her two locks then differ by where they are held. The space after
    // the closing bracket is part of the text.
    const std::vector<Case> cases = {
        {"bob's lock", false, true, "bob", "Locked by:\n\n  bob\n\nLocked at:\n\n  " + at},
        {"alice's lock here", true, false, "alice",
         "Locked by:\n\n  alice (locally) \n\nLocked at:\n\n  " + at},
        {"alice's lock elsewhere", false, true, "alice",
         "Locked by:\n\n  alice (not locally) \n\nLocked at:\n\n  " + at},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PrivateDataFixture f;
        ASSERT_TRUE(f.Begin());
        DocumentSpec& spec = f.documents[1];
        spec.locked_here = test.here;
        spec.locked_elsewhere = test.elsewhere;
        spec.lock_holder = test.holder;
        spec.lock_time = kLockedAt;
        // The command takes no id; it reads the pane's selection.
        f.pane.selected = {1};
        // Set beforehand, because the message is asked inside the call below.
        f.harness.prompter.Answer(PromptAnswer::Ok);
        f.doc.ShowLockInformation();
        ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
        const AskedPrompt& shown = f.harness.prompter.asked()[0];
        EXPECT_EQ(shown.text, test.text);
        EXPECT_EQ(shown.caption, "Vellumcrest - Lock Information");
        EXPECT_EQ(shown.icon, PromptIcon::Information);
        EXPECT_EQ(shown.buttons, PromptButtons::Ok);
    }
}

TEST(LockInformation, AnUnlockedOrVanishedDocumentShowsNothing)
{
    PrivateDataFixture f;
    ASSERT_TRUE(f.Begin());
    // A default specification has no lock, while 99 is not set up at all.
    f.documents[1] = DocumentSpec{};
    for (const std::int64_t selected : {1, 99}) {
        f.pane.selected = {selected};
        f.doc.ShowLockInformation();
    }
    // Checked after both passes. A vanished document is passed over silently here, whereas Mark as
    // Read names it in a message.
    EXPECT_TRUE(f.harness.prompter.asked().empty());
}

} // namespace
} // namespace vc::test::lock_information_test
