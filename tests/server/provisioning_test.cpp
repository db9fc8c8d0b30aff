// The vellumcrest-office commands, run in process: a round trip from init to
// list-users, every refusal with its exit code and message, and the usage.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "office_store_fixtures.h"
#include "server/store/office_provisioning.h"
#include "server/store/office_store_folder.h"
#include "server/store/sqlite_handles.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using vc::office::office_store;
using vc::test::IsOk;

// What one command run left behind, its two output streams kept as text. The exit code starts at
// -1, which no test expects, so a result that was never filled in cannot pass for a success (0) or
// a refusal (1 or 2).
struct command_result
{
    int exit_code = -1;
    std::string out;
    std::string err;
};

// GoogleTest builds a new fixture for each test, so each has its own temporary folder and key
// session. The fixture only names the store folder and never makes it; tests that check that
// nothing was made depend on this.
class ProvisioningTest : public ::testing::Test
{
protected:
    // The ceiling is a static setting that outlives the fixture object. TearDown therefore sets it
    // to 0 again, or 1 << 24 (16777216) would stay in force for whatever test runs next in this
    // process.
    void SetUp() override { vellumcrest_crypto_manager::set_passphrase_round_ceiling(1u << 24); }
    void TearDown() override { vellumcrest_crypto_manager::set_passphrase_round_ceiling(0); }

    // Goes through run_into with a string stream and copies the text out afterwards, since
    // run_into leaves `out` of its result empty. The arguments are taken by value because run_into
    // rewrites them.
    command_result run(std::vector<std::string> args, const std::string& input = "")
    {
        std::ostringstream out;
        command_result result = run_into(out, std::move(args), input);
        result.out = out.str();
        return result;
    }
    // The command with its standard output in `out`.
    command_result run_into(std::ostream& out, std::vector<std::string> args, const std::string& input = "")
    {
        // Only an argument that is exactly DIR is replaced, so the tables of cases can be written
        // without knowing the temporary path. A name or pass phrase spelled DIR would be replaced
        // as well.
        for (std::string& arg : args)
            if (arg == "DIR")
                arg = store_folder().string();
        std::istringstream in(input);
        std::ostringstream err;
        command_result result;
        // The command runs in this process with the fixture's own crypto manager, the same one the
        // tests use later to check the pass phrases that were stored.
        result.exit_code = vc::office::run_office_command(args, {in, out, err}, &session_.crypto);
        result.err = err.str();
        return result;
    }
    std::filesystem::path store_folder() const { return temp_ / "office"; }

    vc::test::TempDir temp_;
    vc::test::KeySession session_;
};

// Gives the rest of the line behind the first occurrence of the prefix, without the line break. A
// missing prefix gives an empty string, so callers that check the length also catch a line that
// was never printed.
std::string line_after(const std::string& text, const std::string& prefix)
{
    const auto at = text.find(prefix);
    if (at == std::string::npos)
        return {};
    const auto start = at + prefix.size();
    // For the text "a: xy\nz" and the prefix "a: " the start is 3 and the line break is at 5, so
    // two characters, "xy", are taken. With no line break, find returns npos, and the huge count
    // left after the subtraction is cut by substr to the end of the text.
    return text.substr(start, text.find('\n', start) - start);
}

// Runs the three commands first and then opens the store directly, so that the records are checked
// as stored and not only as the commands report them.
TEST_F(ProvisioningTest, InitAddUserAndListUsersMakeAnOfficeALoginCanUse)
{
    command_result init = run({"init", "--store", "DIR", "--office", "Orrin Office"});
    ASSERT_EQ(init.exit_code, 0) << init.err;
    EXPECT_NE(init.out.find("stored in lower case as 'orrin office'"), std::string::npos) << init.out;

    command_result officer = run({"add-user", "--store", "DIR", "--user", "Sally", "--officer"});
    ASSERT_EQ(officer.exit_code, 0) << officer.err;
    EXPECT_NE(officer.out.find("'Sally' is stored in lower case as 'sally'"), std::string::npos);
    // The output is the only place this pass phrase can be read from. It is kept because the first
    // login case below needs it to validate the stored hash and to derive the digest.
    const std::string temporary = line_after(officer.out, "temporary pass phrase (shown once): ");
    ASSERT_EQ(temporary.size(), 10u) << officer.out;
    EXPECT_EQ(temporary.find_first_not_of(vellumcrest_crypto_manager::kTemporaryPassphraseAlphabet),
              std::string::npos);

    // The pass phrase arrives as a line on standard input. The line break that ends it is not part
    // of it: the login case for bob validates the same words without one.
    command_result clerk =
        run({"add-user", "--store", "DIR", "--user", "bob", "--section", "Sales", "--subsection", "East"},
            "bob's own words\n");
    ASSERT_EQ(clerk.exit_code, 0) << clerk.err;
    EXPECT_EQ(clerk.out.find("temporary"), std::string::npos) << "a given pass phrase is not echoed";
    EXPECT_EQ(clerk.out.find("bob's own words"), std::string::npos);

    command_result list = run({"list-users", "--store", "DIR"});
    ASSERT_EQ(list.exit_code, 0) << list.err;
    EXPECT_NE(list.out.find("sally  security officer"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("bob  section Sales / East"), std::string::npos) << list.out;

    // The word struct is needed here because stat is also the name of the function called below.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(store_folder().c_str(), &info), 0);
    // For a folder st_mode also holds the file type bits; the mask leaves just the permissions.
    // 0700 means that the owner alone can list, enter or change the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    std::unique_ptr<office_store> store;
    ASSERT_TRUE(IsOk(office_store::open(store_folder(), store)));
    EXPECT_EQ(store->office_name(), "orrin office");
    struct login_case
    {
        const char* name;
        std::string passphrase;
        bool officer;
        std::vector<std::string> sections;
    };
    // User names are looked up in lower case, while section names keep the case they were given:
    // Sales stays Sales. Sally was added without a section, so her path is empty.
    const login_case cases[] = {
        {"sally", temporary, true, {}},
        {"bob", "bob's own words", false, {"Sales", "East"}},
    };
    for (const login_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<vellumcrest_user> user;
        ASSERT_TRUE(IsOk(store->find_user(c.name, user)));
        // The status and the pointer are checked one after the other, because the lines below
        // dereference the user and a failed ASSERT leaves the test before they do.
        ASSERT_TRUE(user);
        EXPECT_EQ(user->get_officename(), "orrin office");
        EXPECT_TRUE(user->is_enabled());
        EXPECT_EQ(user->is_security_officer(), c.officer);
        EXPECT_EQ(user->get_section_path(), c.sections);
        EXPECT_FALSE(user->has_key_sets()) << "the user makes its keys at first login";
        EXPECT_TRUE(
            user->hashed_passphrase().validate(session_.crypto, ObfuscatedString(c.passphrase.c_str())));

        // The login digest the client derives from the stored salt and rounds.
        vc::office::user_login login;
        bool found = false;
        ASSERT_TRUE(IsOk(store->find_user_login(c.name, login, found)));
        ASSERT_TRUE(found);
        ClearBuffer digest;
        // Derives the digest again from the plain pass phrase and the stored salt and round count.
        // Equality below shows that these three stored values belong together; a salt or count
        // from another hash would give a different digest.
        ASSERT_TRUE(IsOk(session_.crypto.make_login_digest(ObfuscatedString(c.passphrase.c_str()),
                                                           login.passphrase_salt,
                                                           login.passphrase_round_count, digest)));
        EXPECT_TRUE(digest == login.login_digest);
    }
}

// A user whose temporary pass phrase was lost gets a fresh one, which alone
// logs in; a user who has logged in keeps the keys' pass phrase.
TEST_F(ProvisioningTest, ResetPassphraseGivesANeverLoggedInUserAFreshTemporaryOne)
{
    // The office is called "office" because make_office_user writes that office name into the
    // record it makes, and carol is added with it below.
    ASSERT_EQ(run({"init", "--store", "DIR", "--office", "office"}).exit_code, 0);
    const command_result added = run({"add-user", "--store", "DIR", "--user", "sally", "--officer"});
    ASSERT_EQ(added.exit_code, 0) << added.err;
    const std::string lost = line_after(added.out, "temporary pass phrase (shown once): ");
    {
        // The block closes this store before the next command opens the same folder. Carol is
        // added directly since add-user makes no keys, and a user with keys is what the second
        // refusal needs.
        std::unique_ptr<office_store> store;
        ASSERT_TRUE(IsOk(office_store::open(store_folder(), store)));
        auto carol = vc::test::make_office_user(session_.crypto, "carol");
        carol->set_security_level(0);
        // The key set marks carol as a user who has logged in, which is why reset-passphrase must
        // refuse her below.
        carol->make_key_set(session_.crypto, -1);
        ASSERT_TRUE(IsOk(store->add_user(*carol)));
    }

    // The name is given with a capital although it is stored as sally, so the reset has to fold it
    // just as add-user does.
    const command_result reset = run({"reset-passphrase", "--store", "DIR", "--user", "Sally"});
    ASSERT_EQ(reset.exit_code, 0) << reset.err;
    const std::string fresh = line_after(reset.out, "temporary pass phrase (shown once): ");
    ASSERT_EQ(fresh.size(), 10u) << reset.out;
    // Were the two equal, the rows for sally in the table of logins would contradict each other:
    // one expects the pass phrase to open, the other expects it not to.
    EXPECT_NE(fresh, lost);
    const command_result list = run({"list-users", "--store", "DIR"});
    // The reset changes the pass phrase alone: sally is still listed as a security officer.
    EXPECT_NE(list.out.find("sally  security officer"), std::string::npos) << list.out;
    struct refusal
    {
        const char* user;
        const char* says;
    };
    for (const refusal& r :
         {refusal{"nobody", "there is no user nobody"}, refusal{"carol", "carol has logged in already"}}) {
        SCOPED_TRACE(r.user);
        const command_result refused = run({"reset-passphrase", "--store", "DIR", "--user", r.user});
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_NE(refused.err.find(r.says), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out.find("temporary"), std::string::npos) << refused.out;
    }

    std::unique_ptr<office_store> store;
    ASSERT_TRUE(IsOk(office_store::open(store_folder(), store)));
    const struct
    {
        const char* user;
        std::string passphrase;
        // The pass phrase for carol is the default of make_office_user. That it still validates
        // shows that the refused reset left her record as it was.
        bool opens;
    } logins[] = {{"sally", fresh, true}, {"sally", lost, false}, {"carol", "pass phrase", true}};
    for (const auto& login : logins) {
        SCOPED_TRACE(std::string(login.user) + " " + login.passphrase);
        std::unique_ptr<vellumcrest_user> user;
        ASSERT_TRUE(IsOk(store->find_user(login.user, user)));
        ASSERT_TRUE(user);
        EXPECT_EQ(
            user->hashed_passphrase().validate(session_.crypto, ObfuscatedString(login.passphrase.c_str())),
            login.opens);
    }
}

// Asking for the usage is no mistake: it goes to the output, nothing goes
// to the errors, and nothing is made.
TEST_F(ProvisioningTest, HelpPrintsTheUsageAndSucceeds)
{
    for (const char* ask : {"--help", "-h"}) {
        SCOPED_TRACE(ask);
        const command_result result = run({ask});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.err, "");
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // that the output begins with the usage line, without scanning the rest.
        EXPECT_EQ(result.out.rfind("usage:\n", 0), 0u) << result.out;
        EXPECT_NE(result.out.find("  vellumcrest-office init --store DIR --office NAME [--start-again]\n"),
                  std::string::npos)
            << result.out;
    }
    EXPECT_FALSE(std::filesystem::exists(store_folder()));
}

// The README's "Run a local office" shows init's command line as the usage
// does, --start-again included, and says how to see the usage.
TEST_F(ProvisioningTest, TheReadmeShowsInitAsTheUsageDoes)
{
    std::ifstream file(vc::test::source_dir() / "README.md");
    ASSERT_TRUE(file) << "README.md not found under " << vc::test::source_dir();
    std::ostringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    const auto section = readme.find("## Run a local office\n");
    ASSERT_NE(section, std::string::npos);
    // The section runs from its heading to the next heading of the same level. A deeper heading
    // does not end it, as "\n## " wants a space after the second mark. The search starts one past
    // the heading, and if none follows, substr cuts the oversized count at the end of the file.
    const std::string run_a_local_office =
        readme.substr(section, readme.find("\n## ", section + 1) - section);

    // line_after drops the prefix it searched for, so it is put back to rebuild the whole command
    // line. The README must then hold that line indented by four spaces and with nothing behind
    // it.
    const std::string init =
        "vellumcrest-office init" + line_after(run({"--help"}).out, "vellumcrest-office init");
    EXPECT_NE(run_a_local_office.find("    " + init + "\n"), std::string::npos) << init;
    EXPECT_NE(run_a_local_office.find("vellumcrest-office --help"), std::string::npos);
}

// Two exit codes are kept apart. 2 means that the command line itself is wrong, such as a missing,
// repeated or malformed option; 1 means that the line was read but the store or its folder made
// the command refuse.
TEST_F(ProvisioningTest, RefusalsExitNonZeroWithAClearMessage)
{
    ASSERT_EQ(run({"init", "--store", "DIR", "--office", "o"}).exit_code, 0);
    ASSERT_EQ(run({"add-user", "--store", "DIR", "--user", "ann"}).exit_code, 0);
    const std::string foreign = (temp_ / "foreign").string();
    std::filesystem::create_directory(foreign);
    ::chmod(foreign.c_str(), 0700);
    // The stream is a temporary that ends with this statement, so the text is written and the file
    // closed before any command looks at it.
    std::ofstream(foreign + "/office.db") << "some other program's file";

    struct refusal
    {
        std::vector<std::string> args;
        int exit_code;
        const char* message;
    };
    // The rows depend on the office and the user ann made above; ANN is refused because it folds
    // to ann. 70000 lies above the port range, 0 just below the pending limit's range, and 12ab
    // and 30s begin with digits but are not numbers as a whole. Each serve row has a bad value or
    // the foreign store, so it is expected to return instead of serving.
    const refusal cases[] = {
        {{}, 2, "no command given"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"init", "--store", "DIR"}, 2, "init needs --office"},
        {{"init", "--office", "o"}, 2, "init needs --store"},
        {{"init", "--store", "DIR", "--office"}, 2, "--office needs a value"},
        {{"init", "--store", "DIR", "--office", "o", "--user", "x"}, 2, "unknown option '--user' for init"},
        {{"init", "--store", "DIR", "--office", "o"}, 1, "already holds an office store"},
        {{"add-user", "--store", "DIR", "--user", "ANN"}, 1, "the user name ann is already taken"},
        {{"add-user", "--store", "DIR", "--user", "x", "--subsection", "t"},
         2,
         "--subsection needs --section"},
        {{"add-user", "--store", "DIR", "--user", "x", "--user", "y"}, 2, "--user given twice"},
        {{"add-user", "--store", "DIR", "--user", "x", "--officer", "--officer"}, 2, "--officer given twice"},
        {{"add-user", "--store", foreign, "--user", "x"}, 1, "is not an office store"},
        {{"list-users", "--store", (temp_ / "missing").string()}, 1, "no office store at"},
        {{"serve", "--store", "DIR", "--port", "70000"}, 2, "--port must be a number from 0 to 65535"},
        {{"serve", "--store", "DIR", "--port", "12ab"}, 2, "--port must be a number"},
        {{"serve", "--store", foreign}, 1, "is not an office store"},
        {{"serve", "--store", "DIR", "--pending-limit", "0"},
         2,
         "--pending-limit must be a number from 1 to 1000000, not '0'"},
        {{"serve", "--store", "DIR", "--login-idle-timeout", "30s"},
         2,
         "--login-idle-timeout must be a number from 1 to 86400, not '30s'"},
        // Both limits read, then the store refused.
        {{"serve", "--store", foreign, "--pending-limit", "8", "--login-idle-timeout", "5"},
         1,
         "is not an office store"},
    };
    for (const refusal& c : cases) {
        std::string line;
        for (const auto& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        const command_result result = run(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // A refused command must not report a success either, so the words of the success messages
        // are looked for in the output.
        EXPECT_EQ(result.out.find("added"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("created"), std::string::npos) << result.out;
    }
    std::vector<vc::office::user_summary> users;
    std::unique_ptr<office_store> store;
    ASSERT_TRUE(IsOk(office_store::open(store_folder(), store)));
    ASSERT_TRUE(IsOk(store->list_users(users)));
    EXPECT_EQ(users.size(), 1u) << "no refused command added a user";
}

// The office program adds no name a user record from the network could not
// carry, and says which rule the name breaks without writing it raw.
TEST_F(ProvisioningTest, NamesTheNetworkWouldRefuseAreRefusedAndShownEscaped)
{
    ASSERT_EQ(run({"init", "--store", "DIR", "--office", "o"}).exit_code, 0);
    struct name_case
    {
        std::vector<std::string> args;
        const char* message;
    };
    // The rows cover control characters, bytes that are not UTF-8, white space at either end,
    // length, reserved characters and capitals outside A to Z, for user, section and office names.
    // The expected texts hold a doubled backslash because the message shows the four characters
    // \x0a in place of the byte.
    const name_case cases[] = {
        {{"add-user", "--store", "DIR", "--user", "ann\nroot"},
         "'ann\\x0aroot' is refused (a user name holds a control character)"},
        {{"add-user", "--store", "DIR", "--user", "\x1b[2Jann"}, "'\\x1b[2Jann' is refused"},
        {{"add-user", "--store", "DIR", "--user", "ann\xff"},
         "'ann\\xff' is refused (a user name is not UTF-8)"},
        {{"add-user", "--store", "DIR", "--user", " ann"}, "begins or ends with white space"},
        {{"add-user", "--store", "DIR", "--user", "ann "}, "begins or ends with white space"},
        {{"add-user", "--store", "DIR", "--user", std::string(100000, 'a')}, "longer than 255 bytes"},
        {{"add-user", "--store", "DIR", "--user", "a/b"}, "a user name holds one of"},
        // The login lowers U+00C9 to U+00E9; the office folds A to Z alone.
        {{"add-user", "--store", "DIR", "--user", "\xC3\x89mile"},
         "'\xC3\x89mile' is refused (a user name holds a capital other than A to Z)"},
        {{"add-user", "--store", "DIR", "--user", "bob", "--section", "sales\n"},
         "a section name holds a control character"},
        {{"add-user", "--store", "DIR", "--user", "bob", "--section", "s", "--subsection", "a;b"},
         "a section name holds \";\""},
        {{"init", "--store", (temp_ / "other").string(), "--office", "o\nx"},
         "'o\\x0ax' is refused (an office name holds a control character)"},
        {{"init", "--store", (temp_ / "other").string(), "--office", " o"},
         "an office name begins or ends with white space"},
    };
    for (const name_case& c : cases) {
        // The fifth argument exists in each row and is the user or office name. It is cut to 20
        // bytes so that the name of 100000 letters does not flood the trace.
        SCOPED_TRACE(c.args[0] + " " + c.args[4].substr(0, 20));
        const command_result result = run(c.args);
        // A bad name counts as a refusal and not as a mistake in the command line, hence 1 and not
        // 2.
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_LT(result.err.size(), 400u) << "a long name is shown cut short";
        // Only the escape byte and 0xff are looked for, not each byte above 0x7f, because valid
        // printable UTF-8 is shown as it is: the name that begins with U+00C9 appears unescaped in
        // its message.
        EXPECT_EQ(result.err.find_first_of("\x1b\xff"), std::string::npos) << "the name is not written raw";
        EXPECT_EQ(result.out, "");
    }
    // The office name is refused before init makes the folder, so the refused init commands leave
    // no trace on disk.
    EXPECT_FALSE(std::filesystem::exists(temp_ / "other"));
    EXPECT_NE(run({"list-users", "--store", "DIR"}).out.find("0 user(s)"), std::string::npos);
}

// A name stored by some other way reaches the operator's terminal escaped.
TEST_F(ProvisioningTest, ListUsersShowsStoredNamesEscaped)
{
    ASSERT_EQ(run({"init", "--store", "DIR", "--office", "o"}).exit_code, 0);
    {
        std::unique_ptr<office_store> store;
        ASSERT_TRUE(IsOk(office_store::open(store_folder(), store)));
        // Added through the store itself, since add-user would refuse this name. It holds an
        // escape byte, the control character U+009B as valid UTF-8, a backslash and a byte that is
        // not UTF-8, so each needs its own handling in the listing.
        auto user = vc::test::make_office_user(session_.crypto, "eve\x1b[1m\xc2\x9b\\\xffok");
        user->set_officename("o");
        user->set_section_path({"s\n"});
        ASSERT_TRUE(IsOk(store->add_user(*user)));
    }
    const command_result list = run({"list-users", "--store", "DIR"});
    ASSERT_EQ(list.exit_code, 0) << list.err;
    // U+009B is written byte by byte as \xc2\x9b. The backslash is doubled, so a name that really
    // contains the characters \x1b cannot be mistaken for an escaped byte.
    EXPECT_NE(list.out.find("  eve\\x1b[1m\\xc2\\x9b\\\\\\xffok  section s\\x0a\n"), std::string::npos)
        << list.out;
    EXPECT_EQ(list.out.find_first_of("\x1b\xff"), std::string::npos) << list.out;
}

// The mask 07777 keeps the sticky and set-id bits besides the permissions, which a folder of mode
// 01777 needs. If stat fails, the failure is recorded and the zeroed struct gives mode 0, so the
// test goes on.
mode_t mode_of(const std::filesystem::path& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// An init killed between its steps leaves no file under the store's name
// that the other commands take for a broken store; the next init says what
// it found and starts again when told to.
TEST_F(ProvisioningTest, AnInitStoppedBetweenItsStepsLeavesNothingThatBlocksTheNext)
{
    // The texts must equal the step names that create reports. With a name it never reports, the
    // init would not stop, and the check for "init stopped" would fail.
    for (const char* step : {"the folder", "the new store", "closing the new store"}) {
        SCOPED_TRACE(step);
        std::filesystem::remove_all(store_folder());
        office_store::create_options stop;
        // Returns false at the chosen step alone, which stops create there. One side is a
        // string_view, so the comparison is of the text and not of pointers.
        stop.continue_after = [&](std::string_view reached) { return reached != step; };
        std::unique_ptr<office_store> store;
        const vc::Status stopped = office_store::create(store_folder(), "o", store, stop);
        EXPECT_NE(stopped.reason().find("init stopped"), std::string::npos) << stopped.reason();
        EXPECT_FALSE(std::filesystem::exists(store_folder() / office_store::kStoreFileName));
        EXPECT_EQ(mode_of(store_folder()), 0700u);

        const command_result listed = run({"list-users", "--store", "DIR"});
        EXPECT_EQ(listed.exit_code, 1);
        EXPECT_NE(listed.err.find("no office store in"), std::string::npos) << listed.err;
        // After the first step there is only an empty private folder, which a plain init accepts.
        // The two later steps leave a file behind, so they go on to the refusal and to
        // --start-again.
        if (std::string_view(step) == "the folder") {
            EXPECT_EQ(run({"init", "--store", "DIR", "--office", "o"}).exit_code, 0)
                << "the folder it made is empty";
            continue;
        }
        const command_result again = run({"init", "--store", "DIR", "--office", "o"});
        EXPECT_EQ(again.exit_code, 1);
        EXPECT_NE(again.err.find("holds an unfinished office store"), std::string::npos) << again.err;
        EXPECT_NE(again.err.find("--start-again"), std::string::npos) << again.err;
        const command_result fresh = run({"init", "--store", "DIR", "--office", "o", "--start-again"});
        EXPECT_EQ(fresh.exit_code, 0) << fresh.err;
        EXPECT_FALSE(
            std::filesystem::exists(store_folder() / vc::office::office_store_folder::kUnfinishedFileName));
        EXPECT_NE(run({"list-users", "--store", "DIR"}).out.find("office 'o': 0 user(s)"), std::string::npos);
    }
}

// What an init killed before the store was built under a temporary name
// left: a store file that holds nothing yet. Init replaces it when told to;
// a file that is not an office store it leaves alone.
TEST_F(ProvisioningTest, AnEmptyStoreFileIsReplacedOnlyWhenToldAndAForeignOneNever)
{
    const auto file = store_folder() / office_store::kStoreFileName;
    struct leftover
    {
        const char* name;
        std::function<void()> make;
        const char* refusal;
        bool replaced;
    };
    // In the first row the braces matter: with parentheses the statement would declare a new
    // stream named file instead of opening the path.
    const leftover cases[] = {
        {"an empty file", [&] { std::ofstream{file}; }, "holds an unfinished office store", true},
        {"a database that holds nothing",
         [&] {
             vc::office::sqlite::connection db;
             ASSERT_TRUE(IsOk(db.open(file.string(), true)));
             // SQLite keeps WAL mode in the database file itself, so this leaves a file with a
             // header but no tables, unlike the zero-byte file of the first row.
             ASSERT_TRUE(IsOk(db.exec("PRAGMA journal_mode=WAL")));
         },
         "holds an unfinished office store", true},
        {"another program's file", [&] { std::ofstream{file} << "some other program's file"; },
         "is not an office store; init leaves it as it is", false},
    };
    for (const leftover& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(store_folder());
        // The mode of a new folder depends on the umask. It is set to 0700 next, or init could
        // refuse the folder as open to other users before it looked at the file.
        std::filesystem::create_directory(store_folder());
        ::chmod(store_folder().c_str(), 0700);
        c.make();
        // Taken before either init runs, so that both the plain refusal and the forced one can be
        // compared with what was there at first.
        const auto size = std::filesystem::file_size(file);
        const command_result plain = run({"init", "--store", "DIR", "--office", "o"});
        EXPECT_EQ(plain.exit_code, 1);
        EXPECT_NE(plain.err.find(c.refusal), std::string::npos) << plain.err;
        EXPECT_EQ(std::filesystem::file_size(file), size);
        const command_result forced = run({"init", "--store", "DIR", "--office", "o", "--start-again"});
        EXPECT_EQ(forced.exit_code, c.replaced ? 0 : 1) << forced.err;
        const command_result listed = run({"list-users", "--store", "DIR"});
        EXPECT_EQ(listed.exit_code, c.replaced ? 0 : 1) << listed.err;
        if (!c.replaced)
            EXPECT_EQ(std::filesystem::file_size(file), size) << "a foreign file is kept";
    }
}

// Init takes a folder it makes, or an empty private one, and changes the
// mode of no folder it did not make, least of all through a link.
TEST_F(ProvisioningTest, InitRefusesASharedOrFilledFolderAndALinkAndKeepsTheirModes)
{
    const auto shared = temp_ / "shared";
    const auto open = temp_ / "open";
    const auto filled = temp_ / "filled";
    const auto target = temp_ / "target";
    const auto link = temp_ / "link";
    const auto empty = temp_ / "empty";
    // The modes are set with chmod after the folders are made, because the umask would otherwise
    // take bits away from them. The octal numbers are plain ints in the pairs, hence the cast.
    for (const auto& [folder, mode] :
         {std::pair{shared, 01777}, std::pair{open, 0755}, std::pair{filled, 0700}, std::pair{target, 0755},
          std::pair{empty, 0700}}) {
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), static_cast<mode_t>(mode));
    }
    std::ofstream(shared / "someone else's") << "x";
    std::ofstream(filled / "notes") << "x";
    std::filesystem::create_directory_symlink(target, link);

    // `folder` is what init is given and `checked` is the folder whose mode and contents are
    // examined. They differ only for the link, where the target must stay untouched. A null
    // refusal means that init should succeed.
    struct folder_case
    {
        std::filesystem::path folder;
        std::filesystem::path checked;
        mode_t mode;
        const char* refusal;
    };
    // The rows also fix which reason is given when two apply: the shared folder is both open and
    // filled but is refused for its mode, and the link is refused as a link although its target is
    // open to others.
    const folder_case cases[] = {
        {shared, shared, 01777, "is open to other users (mode 1777)"},
        {open, open, 0755, "is open to other users (mode 0755)"},
        {filled, filled, 0700, "is not empty"},
        {link, target, 0755, "is a symbolic link"},
        {empty, empty, 0700, nullptr},
    };
    for (const folder_case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        const command_result result = run({"init", "--store", c.folder.string(), "--office", "o"});
        EXPECT_EQ(mode_of(c.checked), c.mode);
        if (c.refusal == nullptr) {
            EXPECT_EQ(result.exit_code, 0) << result.err;
            continue;
        }
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.err.find(c.refusal), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(c.checked / office_store::kStoreFileName));
    }
    EXPECT_TRUE(std::filesystem::exists(shared / "someone else's"));
    EXPECT_TRUE(std::filesystem::exists(filled / "notes"));
}

// A standard output that takes nothing, as a closed pipe or a full disk.
class refusing_output : public std::streambuf
{
protected:
    // With no buffer set, single characters come to overflow and longer text to xsputn. Both
    // report that nothing was taken, which puts the stream into a failed state the command can
    // detect.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Init keeps its work when the report is lost, since the office can still be used. Add-user must
// leave no user behind, even when the pass phrase was given on the input and would not be lost.
TEST_F(ProvisioningTest, AnOutputThatTakesNothingFailsTheCommandAndKeepsNoUserWhosePassPhraseWasLost)
{
    struct lost_output
    {
        std::vector<std::string> args;
        std::string input;
        const char* message;
    };
    // The order matters: the first row makes the office that the later rows need.
    const lost_output cases[] = {
        {{"init", "--store", "DIR", "--office", "o"},
         "",
         "the output could not be written; the office was made all the same"},
        {{"add-user", "--store", "DIR", "--user", "ann"},
         "",
         "the output could not be written; the user was not added"},
        {{"add-user", "--store", "DIR", "--user", "bob"},
         "bob's own words",
         "the output could not be written; the user was not added"},
        {{"list-users", "--store", "DIR"}, "", "the output could not be written"},
    };
    refusing_output nowhere;
    for (const lost_output& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.input);
        // The stream is made anew for each case because it keeps its error state once a write has
        // failed. The buffer holds no state and can be shared.
        std::ostream out(&nowhere);
        const command_result result = run_into(out, c.args, c.input);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    const command_result listed = run({"list-users", "--store", "DIR"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_NE(listed.out.find("0 user(s)"), std::string::npos) << listed.out;
    const command_result again = run({"add-user", "--store", "DIR", "--user", "ann"});
    EXPECT_EQ(again.exit_code, 0) << "the name is free for a run whose output is read: " << again.err;
    EXPECT_FALSE(line_after(again.out, "temporary pass phrase (shown once): ").empty()) << again.out;
}

// A standard output whose first write waits until the test lets it go, as a
// terminal paused with Ctrl-S or a pipe whose reader has not read yet.
class held_output : public std::streambuf
{
public:
    // Returns at once if the write has already come, because the predicate is checked before
    // waiting. It depends on the command writing something; until then it blocks.
    void wait_until_reached()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return reached_; });
    }
    // The flag stays set, so only writes before the release are held and the later ones pass
    // straight through.
    void release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

protected:
    int_type overflow(int_type c) override
    {
        hold();
        // not_eof gives a value other than eof whatever the character is, so the stream takes the
        // write as a success. The text itself is thrown away.
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        hold();
        return n;
    }

private:
    // Reports the arrival, then sleeps until the release. Waiting gives up the mutex, without
    // which release could not set its flag. Both directions share one condition variable, so each
    // side waits on its own flag.
    void hold()
    {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool released_ = false;
};

// The serving office writes the same store (a login's activity, an upload)
// while a person adds a user; it must not wait on the person's terminal.
TEST_F(ProvisioningTest, AReportNotYetWrittenKeepsNoOtherWriterOutOfTheStore)
{
    ASSERT_EQ(run({"init", "--store", "DIR", "--office", "o"}).exit_code, 0);
    held_output held;
    std::ostream out(&held);
    command_result adding;
    // The thread fills `adding`, which the test may read only after the join below.
    std::thread add([&] { adding = run_into(out, {"add-user", "--store", "DIR", "--user", "ann"}); });
    held.wait_until_reached();
    vc::office::sqlite::connection other;
    vc::Status writing = other.open((store_folder() / office_store::kStoreFileName).string(), false);
    // BEGIN IMMEDIATE asks for the write lock straight away, and a busy timeout of 0 makes it fail
    // at once if another connection holds it. The rollback gives the lock back without changing
    // anything.
    if (writing)
        writing = other.exec("PRAGMA busy_timeout=0; BEGIN IMMEDIATE; ROLLBACK");
    // The status is kept and checked only after the release and the join. An assertion that left
    // the test earlier would destroy a thread that can still be joined, which ends the whole
    // process.
    held.release();
    add.join();
    EXPECT_TRUE(IsOk(writing)) << "another writer is locked out while the report waits: " << writing.reason();
    EXPECT_EQ(adding.exit_code, 0) << adding.err;
    EXPECT_NE(run({"list-users", "--store", "DIR"}).out.find("ann"), std::string::npos);
}

} // namespace
