// A user created in the user manager and deleted again before OK (never sent
// to the office) frees his name: the users tree takes it for a new user
// again, and the office never heard of it. An import of a file naming him
// either adds him as a new user or says in its report why not; it does not
// pass over the record without a word.
#include "export_bench.h"

#include <gtest/gtest.h>

namespace vc::test::exports::review_import_deleted_name {
namespace {

TEST(ReviewImportDeletedName, AUserRemovedAgainBeforeAnythingWasSentIsImportedOrNamed)
{
    ExportBench b;
    b.users->lookup("zoe", true)->management_state = vellumcrest_user::kCreatedThenDeleted;
    VellumcrestExportUsers file;
    file.Users.push_back(ExportUser("zoe", "Other office", "Zoe Z", "zoe@x.org"));
    ASSERT_TRUE(file.StoreToFile(b.PathOf("in.dat").toStdString()));

    b.chosen = b.PathOf("in.dat");
    b.prompter.Answer(PromptAnswer::Ok);
    int added_calls = 0;
    ImportUsers(b.ports, *b.users, "Acme", nullptr, [&] { ++added_calls; });

    int created = 0;
    for (const auto& user : b.users->get_users())
        if (user->get_username() == "zoe" && user->management_state == vellumcrest_user::kCreated)
            ++created;
    const bool named = b.LastPrompt().text.contains(QStringLiteral("zoe"));
    EXPECT_TRUE(created == 1 || named)
        << "zoe was passed over without a word: " << b.LastPrompt().text.toStdString();
}

} // namespace
} // namespace vc::test::exports::review_import_deleted_name
