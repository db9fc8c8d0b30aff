/*
 * Checks how text typed as recipients becomes a list of names, and which name is refused first.
 * SplitRecipientText cuts the text at semi-colons and commas, trims the parts and drops empty
 * ones. FirstRecipientError then checks that list against the office's users and gives the message
 * for the first name that fails, or nothing. The messages are compared whole, so a change of
 * wording has to be made here as well.
 */
#include "ui/messages/compose/recipient_resolution.h"

#include "compose_office.h"

#include <gtest/gtest.h>

namespace {

using vc::messages::FirstRecipientError;
using vc::messages::SplitRecipientText;
using vc::test::compose_office::kKeyExpiryMonths;

const QString kNotValid = QStringLiteral("The following username is not valid:\n\n%1\n\nNote that you must "
                                         "use semi-colons or commas to separate names.");
const QString kNoKeys =
    QStringLiteral("The following user does not have sufficient keys to be a message recipient:\n\n%1");
const QString kDisabled =
    QStringLiteral("The following user is disabled and cannot be a message recipient:\n\n%1");

TEST(RecipientResolutionTest, TheTypedTextBecomesCheckedNamesInTypedOrder)
{
    const auto users = vc::test::compose_office::OfficeUsers();
    struct Case
    {
        const char* typed;
        std::vector<std::string> names;
        QString error; // empty: every name passes
    };
    // Blanks inside a name are kept, so "bob carol" is a single unknown name. Case matters, and a
    // name typed twice stays twice.
    const Case cases[] = {
        {"bob;;carol,", {"bob", "carol"}, {}},
        {"  bob ; carol , alice ", {"bob", "carol", "alice"}, {}},
        {"bob carol", {"bob carol"}, kNotValid.arg("bob carol")},
        {"Bob", {"Bob"}, kNotValid.arg("Bob")},
        {"bob, bob", {"bob", "bob"}, {}},
        {"", {}, {}},
        {" ; , ", {}, {}},
        {"erin", {"erin"}, kNoKeys.arg("erin")},
        {"frank", {"frank"}, kNoKeys.arg("frank")},
        // A null key is reported before the user's disabled flag.
        {"gail", {"gail"}, kNoKeys.arg("gail")},
        {"dave", {"dave"}, kDisabled.arg("dave")},
        // The first failing name ends the check.
        {"bob;zed;dave", {"bob", "zed", "dave"}, kNotValid.arg("zed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::vector<std::string> names = SplitRecipientText(QString::fromUtf8(c.typed));
        EXPECT_EQ(names, c.names);
        const std::optional<QString> error = FirstRecipientError(names, *users, kKeyExpiryMonths);
        EXPECT_EQ(error.value_or(QString()), c.error);
    }
}

TEST(RecipientResolutionTest, AKeyExpiresOnlyUnderAPolicyThatLetsKeysExpire)
{
    const auto users = vc::test::compose_office::OfficeUsers();
    // Under -1 no key expires. frank's key is 3 * 366 = 1098 days old, so it passes here and fails
    // under 24 months.
    EXPECT_FALSE(FirstRecipientError({"frank"}, *users, -1).has_value());
    EXPECT_TRUE(FirstRecipientError({"frank"}, *users, kKeyExpiryMonths).has_value());
}

} // namespace
