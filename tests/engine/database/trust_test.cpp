// The web of trust: one table of signatures in, trust levels and paths out,
// run both as a preview over a snapshot (signatures taken as they stand) and
// through the database (every signature checked, results in the trust-path
// map); a property over random signature graphs; the user snapshots.
#include "database_test_support.h"
#include "engine/database/trust/vellumcrest_trust_walk.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "trust_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

using namespace vc::test;

namespace {

// Turns short descriptions of who signed whom into user objects, runs the trust calculation over
// them and compares levels and paths. users_of builds a case's users; run_preview hands them to
// calculate_trust in a snapshot, run_database stores them through TrustDatabase and calls
// update_trust_paths, and both end in expect_trust. The random graphs have no fixed answers, so
// their test checks rules that a path must keep. The tests share one TrustPool and alter only
// fresh copies of its users. In a database the users must be stored and the local user set before
// a calculation.
enum class Mark { current, old_key, tampered, foreign_cache };
// A case runs one way only when its point exists only there: the preview does not check
// signatures, so tampering shows in the database alone, and only the preview can choose the order
// of its snapshot.
enum class Runs { both, preview_only, database_only };

// users_of makes a transitive signature for kind 2 and a plain one for another value.
struct Link
{
    const char* signer;
    const char* signed_user;
    std::int32_t kind;
    Mark mark = Mark::current;
};

// A user's level and path: entries as signer name and link flag, "R1 P0".
struct Expected
{
    const char* name;
    std::int32_t level;
    // The flag tells the kind of the signature its signer made on the next user, so "R1 P0" on S
    // means that P signed S with kind 1. "U11" reads as user U1 with flag 1. The root's entry has
    // flag 1 whatever kind it signed with.
    const char* path;
};

// An empty expected list also states that the calculation must fail, as both runs compare the
// status with it.
struct TrustCase
{
    const char* what;
    std::vector<Link> links;
    std::vector<Expected> expected; // users not named: Untrusted, no entries
    std::vector<const char*> lost = {};
    std::vector<const char*> expired = {};
    bool root_self_signature_broken = false;
    Runs runs = Runs::both;
    // The preview snapshot's order when not the names' order.
    std::vector<const char*> preview_order = {};
    // A log line part the database run must write.
    const char* logged = nullptr;
};

// The first entry is also the example of later tests, which rely on S being reached as "R1 P0", so
// it must stay first. There R signs P with kind 2 and P signs S, which gives S level 2; R signs Q
// with kind 1 only, so Q's signature on T does not count and T stays Untrusted. A signed user must
// be one of the pool's names, while a signer may also be the outsider G.
const TrustCase kTrustCases[] = {
    {"the root's kind 2 passes trust on, kind 1 does not",
     {{"R", "P", 2}, {"R", "Q", 1}, {"P", "S", 1}, {"Q", "T", 2}},
     {{"R", 3, "R1"}, {"P", 3, "R1"}, {"Q", 3, "R1"}, {"S", 2, "R1 P0"}}},
    {"a tie goes to the signer earlier in the snapshot",
     {{"R", "P", 2}, {"R", "Q", 2}, {"P", "S", 1}, {"Q", "S", 2}},
     {{"R", 3, "R1"}, {"P", 3, "R1"}, {"Q", 3, "R1"}, {"S", 2, "R1 P0"}}},
    {"a tie in a snapshot of another order goes to that order's first",
     {{"R", "P", 2}, {"R", "Q", 2}, {"P", "S", 1}, {"Q", "S", 2}},
     {{"R", 3, "R1"}, {"P", 3, "R1"}, {"Q", 3, "R1"}, {"S", 2, "R1 Q1"}},
     {},
     {},
     false,
     Runs::preview_only,
     {"R", "Q", "P", "S", "T", "U1", "U2", "U3", "U4", "U5"}},
    {"signatures made with an older key do not count",
     {{"R", "P", 2}, {"P", "S", 2, Mark::old_key}, {"R", "Q", 2, Mark::old_key}},
     {{"R", 3, "R1"}, {"P", 3, "R1"}}},
    {"lost and expired keys stay untrusted even when the root signed them",
     {{"R", "P", 2}, {"R", "Q", 2}, {"R", "S", 2}, {"P", "T", 2}},
     {{"R", 3, "R1"}, {"S", 3, "R1"}},
     {"P"},
     {"Q"}},
    {"a root that lost its signing key trusts nobody, itself included",
     {{"R", "P", 2}, {"P", "S", 2}},
     {},
     {"R"}},
    {"a root whose key set expired trusts nobody", {{"R", "P", 2}}, {}, {}, {"R"}},
    {"the root's own path ignores signatures on the root",
     {{"P", "R", 2}, {"R", "P", 2}, {"Q", "R", 2}},
     {{"R", 3, "R1"}, {"P", 3, "R1"}}},
    {"a user reached first through kind 1 passes nothing on",
     {{"R", "P", 1}, {"R", "Q", 2}, {"Q", "P", 2}, {"P", "T", 2}},
     {{"R", 3, "R1"}, {"P", 3, "R1"}, {"Q", 3, "R1"}}},
    {"chain length alone never stops the walk",
     {{"R", "U1", 2}, {"U1", "U2", 2}, {"U2", "U3", 2}, {"U3", "U4", 2}, {"U4", "U5", 2}},
     {{"R", 3, "R1"},
      {"U1", 3, "R1"},
      {"U2", 2, "R1 U11"},
      {"U3", 2, "R1 U11 U21"},
      {"U4", 2, "R1 U11 U21 U31"},
      {"U5", 2, "R1 U11 U21 U31 U41"}}},
    {"a signer missing from the snapshot does not count",
     {{"R", "P", 2}, {"G", "S", 2}, {"G", "T", 2}, {"P", "S", 1}},
     {{"R", 3, "R1"}, {"P", 3, "R1"}, {"S", 2, "R1 P0"}},
     {},
     {},
     false,
     Runs::both,
     {},
     "signature of G on T does not count: signer not found"},
    {"a signature that fails does not count; a later one may reach the user",
     {{"R", "P", 2, Mark::tampered}, {"R", "Q", 2}, {"Q", "P", 2}, {"P", "S", 2}},
     {{"R", 3, "R1"}, {"Q", 3, "R1"}, {"P", 2, "R1 Q1"}, {"S", 2, "R1 Q1 P1"}},
     {},
     {},
     false,
     Runs::database_only,
     {},
     "signature of R on P does not count"},
    {"a cached verification under a key the local user lacks is checked again",
     {{"R", "P", 2, Mark::foreign_cache}, {"P", "S", 1}},
     {{"R", 3, "R1"}, {"P", 3, "R1"}, {"S", 2, "R1 P0"}}},
    {"a root whose self-signature fails trusts nobody",
     {{"R", "P", 2}, {"P", "S", 2}},
     {},
     {},
     {},
     true,
     Runs::database_only,
     {},
     "nobody is trusted from R"},
};

// The case's users: fresh copies of the pool with the case's signatures.
std::map<std::string, std::unique_ptr<vellumcrest_user>> users_of(const TrustCase& c)
{
    TrustPool& pool = TrustPool::get();
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users;
    for (const std::string& name : pool.names())
        users[name] = pool.fresh_copy(name);
    // The pool's own user signs, not the case's copy. So G can sign without being among the users,
    // and a user whose copy is marked lost below has still signed.
    for (const Link& link : c.links) {
        vellumcrest_user& signed_user = *users.at(link.signed_user);
        (void)pool.user(link.signer).sign_user_key_set(signed_user, pool.crypto(), link.kind == 2);
        // Taken from the current key set right after the signing, so the marks below change the
        // new signature in place.
        vellumcrest_digital_signature& made =
            *signed_user.get_key_set(signed_user.get_key_index()).get_signature(link.signer);
        // Changes only the index the signature claims; its bytes are still those made with the
        // signer's current key.
        if (link.mark == Mark::old_key)
            made.key_index = 0;
        // Changed after the signing, so the signature no longer fits its contents.
        if (link.mark == Mark::tampered)
            made.time += 1;
        // Looks like a remembered verification: the MAC is not empty, but it is filled with the
        // signature's bytes and stands under key index 5. The case expects the same trust as
        // without a cache.
        if (link.mark == Mark::foreign_cache) {
            made.cached_key_index = 5;
            made.cached_mac = made.signature;
        }
    }
    // Done after the links, so signatures by and on these users exist and only the state of the
    // key set keeps them from counting.
    for (const char* name : c.lost)
        users.at(name)->get_key_set(users.at(name)->get_key_index()).signing_key_lost = true;
    for (const char* name : c.expired)
        users.at(name)->get_key_set(users.at(name)->get_key_index()).creation_time = kLongAgo;
    // Breaks only the case's copy of R. TrustDatabase takes its local user from another fresh
    // copy, whose self-signature stays whole.
    if (c.root_self_signature_broken) {
        vellumcrest_user& root = *users.at(TrustPool::kRoot);
        root.get_key_set(root.get_key_index()).get_signature(TrustPool::kRoot)->time += 1;
    }
    return users;
}

// Entries R with its link set and P without give "R1 P0". No entries give an empty text, which is
// what expect_trust wants for users a case does not name.
std::string path_text(const vellumcrest_user_trust_path& path)
{
    std::string text;
    for (const auto& entry : path.entries)
        text += (text.empty() ? "" : " ") + entry->user_name + (entry->link ? "1" : "0");
    return text;
}

// Each entry after the root's names the signature its signer made on the
// next user of the path: key index and time are that signature's.
void expect_entries_from_signatures(const vellumcrest_user_info& snapshot, const vellumcrest_user& user)
{
    const auto& entries = user.trust_path.entries;
    // Starts at 1, because the root's entry rests on its self-signature and is compared separately
    // below.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        // The last entry signed the path's own user. For S with "R1 P0", entry 1 is P and next is
        // S, so P's signature on S is looked up.
        const std::string next = i + 1 < entries.size() ? entries[i + 1]->user_name : user.get_username();
        const vellumcrest_user* signed_user = snapshot.lookup(next);
        ASSERT_NE(signed_user, nullptr);
        const auto* signature =
            signed_user->get_key_set(signed_user->get_key_index()).get_signature(entries[i]->user_name);
        ASSERT_NE(signature, nullptr);
        EXPECT_EQ(entries[i]->key_index, signature->key_index);
        EXPECT_EQ(entries[i]->time, signature->time);
    }
    // Untrusted users have no entries and skip this. For the others the first entry must repeat
    // index and time of the root's self-signature.
    if (!entries.empty()) {
        const vellumcrest_user* root = snapshot.lookup(TrustPool::kRoot);
        const auto* self = root->get_key_set(root->get_key_index()).get_signature(TrustPool::kRoot);
        EXPECT_EQ(entries[0]->key_index, self->key_index);
        EXPECT_EQ(entries[0]->time, self->time);
    }
}

void expect_trust(const TrustCase& c, const vellumcrest_user_info& snapshot)
{
    // The loop sees only users that are present, so a user missing from the snapshot shows up
    // here.
    EXPECT_EQ(snapshot.get_count(), static_cast<std::int32_t>(TrustPool::get().names().size()));
    for (const auto& user : snapshot.get_users()) {
        const std::string name = user->get_username();
        // A user the case does not name keeps these values and must be Untrusted without a path,
        // so a case also fails on trust it did not ask for.
        std::int32_t level = kTrustUntrusted;
        std::string path;
        for (const Expected& e : c.expected)
            if (name == e.name) {
                level = e.level;
                path = e.path;
            }
        EXPECT_EQ(user->trust_path.level, level) << name;
        EXPECT_EQ(path_text(user->trust_path), path) << name;
        expect_entries_from_signatures(snapshot, *user);
    }
}

void run_preview(const TrustCase& c)
{
    auto users = users_of(c);
    std::vector<std::string> order(TrustPool::get().names());
    // A given order must name each pool user exactly once: the users are moved out of the map
    // below, so a repeated name would add a null user, and a left-out name fails the count.
    if (!c.preview_order.empty())
        order.assign(c.preview_order.begin(), c.preview_order.end());
    vellumcrest_user_info snapshot;
    // The order of adding is the snapshot's order, by which the walk settles ties between signers.
    for (const std::string& name : order)
        snapshot.add(std::move(users.at(name)));
    // Needs no open database: without checks the calculation works on the snapshot it is given.
    vellumcrest_database unopened;
    // The last argument turns signature checks off. The results are written into the snapshot's
    // own users.
    const vc::Status status = unopened.calculate_trust(TrustPool::get().crypto(), TrustPool::kRoot, snapshot,
                                                       kTrustKeyLifetime, false);
    EXPECT_EQ(static_cast<bool>(status), !c.expected.empty()) << status.reason();
    expect_trust(c, snapshot);
}

// A database of R holding the users, R its current local user.
class TrustDatabase
{
    TempDir temp_; // first: the database closes into it

public:
    // Stores the case's users first, then makes a separate fresh copy of R the local user, so a
    // test can alter the stored R and leave the local one as it was. It throws because the ASSERT
    // macros cannot be used in a constructor.
    explicit TrustDatabase(std::map<std::string, std::unique_ptr<vellumcrest_user>>& users)
    {
        if (!database.create_database(base(), kType, kOffice, TrustPool::kRoot))
            throw std::runtime_error("create failed");
        store(users);
        database.set_current_local_user(TrustPool::get().fresh_copy(TrustPool::kRoot));
    }
    std::string base() const { return temp_.path().string(); }

    // Gives the users rising timestamps in the map's byte order, so U5, the last of the pool's
    // names, becomes the newest.
    void store(std::map<std::string, std::unique_ptr<vellumcrest_user>>& users)
    {
        database.begin_transaction();
        std::int64_t newest = static_cast<std::int64_t>(database.fetch_last_known_user_timestamp());
        for (auto& [name, user] : users) {
            user->set_timestamp(++newest);
            database.write_user(*user);
        }
        // Must equal the newest stored timestamp: a snapshot whose users are all older is refused
        // as not current. It goes into the same transaction as the users, so the two change
        // together.
        database.write_last_known_user_timestamp(static_cast<std::uint64_t>(newest));
        database.commit_transaction();
    }

    vellumcrest_database database;
};

void run_database(const TrustCase& c)
{
    auto users = users_of(c);
    TrustDatabase stored(users);
    // Starts after the storing, so a line found below comes from the calculation or the fetch.
    LogCapture log;
    const vc::Status status =
        stored.database.update_trust_paths(TrustPool::get().crypto(), kTrustKeyLifetime);
    EXPECT_EQ(static_cast<bool>(status), !c.expected.empty()) << status.reason();
    vellumcrest_user_info snapshot;
    // With true the users come with the levels and paths the calculation left in the database.
    stored.database.get_local_user_info(snapshot, true);
    expect_trust(c, snapshot);
    if (c.logged != nullptr) {
        const auto lines = log.messages();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(c.logged) != std::string::npos;
        })) << c.logged;
    }
}

} // namespace

TEST(WebOfTrust, TableOfSignaturesGivesLevelsAndPaths)
{
    // Each run builds its own users from the case, since the preview moves them into its snapshot.
    for (const TrustCase& c : kTrustCases) {
        SCOPED_TRACE(c.what);
        if (c.runs != Runs::database_only) {
            SCOPED_TRACE("preview");
            run_preview(c);
        }
        if (c.runs != Runs::preview_only) {
            SCOPED_TRACE("database");
            run_database(c);
        }
    }
}

TEST(WebOfTrust, VerifiedSignaturesAreRememberedAndTheMapEndsWithTheDatabase)
{
    const TrustCase& example = kTrustCases[0];
    auto users = users_of(example);
    TrustDatabase stored(users);
    auto& crypto = TrustPool::get().crypto();
    ASSERT_TRUE(IsOk(stored.database.update_trust_paths(crypto, kTrustKeyLifetime)));

    // The signatures the trust rests on now carry a cached verification.
    const auto p = stored.database.fetch_user("P");
    // P was fetched anew after the calculation, so this shows that the cached verification was
    // stored with the user and not just kept in memory.
    const auto* by_root = p->get_key_set(p->get_key_index()).get_signature("R");
    EXPECT_NE(by_root->cached_key_index, -1);
    EXPECT_FALSE(by_root->cached_mac.GetSize() == 0);
    const auto root = stored.database.fetch_user("R");
    EXPECT_FALSE(root->get_key_set(root->get_key_index()).get_signature("R")->cached_mac.GetSize() == 0);

    // A second run relies on those and gives the same paths.
    ASSERT_TRUE(IsOk(stored.database.update_trust_paths(crypto, kTrustKeyLifetime)));
    vellumcrest_user_info again;
    stored.database.get_local_user_info(again, true);
    expect_trust(example, again);

    // After a close and an open the map is refilled only by a new calculation.
    stored.database.close();
    ASSERT_TRUE(IsOk(stored.database.open_database(stored.base(), kType, kOffice, "R", false)));
    // The trust source of chat sessions asks before that: everyone Untrusted.
    vellumcrest_user_info before;
    stored.database.trust().get_trust_snapshot(before);
    // An empty snapshot would let the loop below pass without a look at any user.
    ASSERT_GT(before.get_count(), 0);
    for (const auto& user : before.get_users())
        EXPECT_EQ(user->trust_path.level, kTrustUntrusted) << user->get_username();
    // Nothing sets the local user again after the reopening, yet the calculation is expected to
    // succeed.
    ASSERT_TRUE(IsOk(stored.database.update_trust_paths(crypto, kTrustKeyLifetime)));
    const auto s = stored.database.get_local_user_info("S");
    EXPECT_EQ(s->trust_path.level, kTrustIndirect);
    EXPECT_EQ(path_text(s->trust_path), "R1 P0");
    vellumcrest_user_info after;
    // The same call that showed everyone Untrusted before the calculation now has to show its
    // result.
    stored.database.trust().get_trust_snapshot(after);
    EXPECT_EQ(after.lookup("S")->trust_path.level, kTrustIndirect);
}

TEST(WebOfTrust, SnapshotThatIsNotCurrentIsRefusedAndTrustsNobody)
{
    auto users = users_of(kTrustCases[0]);
    TrustDatabase stored(users);
    // The server lowered the newest user's timestamp (a key signature carries
    // its own): the last-known timestamp is now newer than every stored user.
    auto newest = stored.database.fetch_user("U5");
    // U5 held the last-known timestamp. If that was n, the newest stored user is now U4 with n -
    // 1.
    newest->set_timestamp(1);
    stored.database.begin_transaction();
    // Unlike TrustDatabase::store, this leaves the last-known timestamp as it is, and that
    // difference makes the snapshot stale.
    stored.database.write_user(*newest);
    stored.database.commit_transaction();

    const vc::Status status =
        stored.database.update_trust_paths(TrustPool::get().crypto(), kTrustKeyLifetime);
    // Compares the whole reason, so a calculation that fails earlier for another cause does not
    // pass.
    EXPECT_EQ(status.reason(), "vellumcrest_database::calculate_trust: the snapshot is not current");
    vellumcrest_user_info snapshot;
    stored.database.get_local_user_info(snapshot, true);
    for (const auto& user : snapshot.get_users()) {
        EXPECT_EQ(user->trust_path.level, kTrustUntrusted) << user->get_username();
        EXPECT_TRUE(user->trust_path.entries.empty());
    }
}

TEST(WebOfTrust, StoredRootWithAnotherKeySetTrustsNobody)
{
    auto users = users_of(kTrustCases[0]);
    // The stored copy of R holds G's key set under R's name.
    auto forged = TrustPool::get().fresh_copy(TrustPool::kOutsider);
    forged->set_username(TrustPool::kRoot);
    // Must happen before TrustDatabase is built, as its constructor stores the map. The local user
    // still comes from the pool and so keeps R's real keys.
    users[TrustPool::kRoot] = std::move(forged);
    TrustDatabase stored(users);
    const vc::Status status =
        stored.database.update_trust_paths(TrustPool::get().crypto(), kTrustKeyLifetime);
    EXPECT_FALSE(status);
    vellumcrest_user_info snapshot;
    stored.database.get_local_user_info(snapshot, true);
    // The failure must also leave nobody trusted, not just return a bad status.
    for (const auto& user : snapshot.get_users())
        EXPECT_EQ(user->trust_path.level, kTrustUntrusted) << user->get_username();
}

// A calculation over the very local user proved before relies on that proof;
// a local user changed in any byte, even in place, proves itself again.
TEST(WebOfTrust, TheLocalUsersKeysAreProvedAgainOnceTheyChange)
{
    auto users = users_of(kTrustCases[0]);
    TrustDatabase stored(users);
    auto& crypto = TrustPool::get().crypto();
    ASSERT_TRUE(IsOk(stored.database.update_trust_paths(crypto, kTrustKeyLifetime)));
    ASSERT_TRUE(IsOk(stored.database.update_trust_paths(crypto, kTrustKeyLifetime)));

    // A reference to the database's own local user: the change below happens in place, without a
    // call that would tell the database of it.
    vellumcrest_user& local = stored.database.fetch_current_local_user();
    ClearBuffer& wrapped = local.get_key_set(local.get_key_index()).encryption_private_key;
    // With an empty buffer, size minus one would wrap round to a huge index.
    ASSERT_GT(wrapped.GetSize(), 0u);
    // Flips a single bit in the last byte, so a comparison that leaves out the end of the key, or
    // looks only at its size, would miss it.
    wrapped.GetData()[wrapped.GetSize() - 1] ^= 0x01;
    const vc::Status status = stored.database.update_trust_paths(crypto, kTrustKeyLifetime);
    EXPECT_NE(status.reason().find("the local user's keys do not open"), std::string::npos)
        << status.reason();
    // S was Indirect after the two good runs. The failed one must take that back and not leave the
    // older result standing.
    const auto s = stored.database.get_local_user_info("S");
    EXPECT_EQ(s->trust_path.level, kTrustUntrusted);
}

// --- property over random graphs ------------------------------------------------

namespace {

// The root is one of the snapshot's users, but its key set may be lost, expired or without a
// self-signature, and then the calculation may fail.
struct RandomGraph
{
    vellumcrest_user_info snapshot;
    std::string root;
};

// Users of the pool with fabricated signatures (the walk without checks never
// looks at their bytes): any signer, including one that is not in the
// snapshot, either kind, the signer's current or older key, on the signed
// user's current or older key set; some key sets lost or expired, some
// signatures missing, the root's self-signature included.
void make_random_graph(std::mt19937& random, RandomGraph& graph)
{
    TrustPool& pool = TrustPool::get();
    std::vector<std::string> names = pool.names();
    // The shuffled names become the snapshot's order, so ties between signers are settled
    // differently from round to round.
    std::shuffle(names.begin(), names.end(), random);
    // With ten names this keeps 3 to 10 of them. The pool must hold at least three, or the
    // remainder would be taken by zero.
    names.resize(3 + random() % (names.size() - 2));
    graph.root = names[random() % names.size()];
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    for (const std::string& name : names) {
        auto user = pool.fresh_copy(name);
        vellumcrest_key_set& current = user->get_key_set(user->get_key_index());
        // Drops the signatures the pool's copy came with, its self-signature among them.
        if (random() % 8 == 0)
            current.signatures.clear();
        if (random() % 10 == 0)
            current.signing_key_lost = true;
        if (random() % 10 == 0)
            current.creation_time = kLongAgo;
        users.push_back(std::move(user));
    }
    // From 20 to 49 signatures for ten users and 6 to 14 for three, so small graphs stay about as
    // dense as large ones.
    const std::size_t signatures = names.size() * 2 + random() % (names.size() * 3);
    for (std::size_t i = 0; i < signatures; ++i) {
        // One in twelve is by the outsider, whom the snapshot does not hold. Otherwise signer and
        // signed user are drawn independently and may be the same.
        const std::string signer =
            random() % 12 == 0 ? std::string(TrustPool::kOutsider) : names[random() % names.size()];
        vellumcrest_user& signed_user = *users[random() % users.size()];
        auto signature = std::make_unique<vellumcrest_digital_signature>();
        signature->is_set = true;
        signature->signer_user_name = signer;
        signature->signer_office_name = kTestOffice;
        // Index 1 is the current key of the pool's users and 0 the older one; a signature under 0
        // must not count.
        signature->key_index = random() % 5 == 0 ? 0 : 1;
        signature->kind =
            random() % 3 == 0 ? vellumcrest_user::kKeySignature : vellumcrest_user::kTransitiveKeySignature;
        signature->time = static_cast<std::int64_t>(1000 + i);
        // One in six goes on the older key set, where it must not lead to trust.
        const std::int32_t key_index = random() % 6 == 0 ? 0 : signed_user.get_key_index();
        signed_user.get_key_set(key_index).add_signature(std::move(signature));
    }
    // The snapshot takes the users over, so this comes after the last signature is added through
    // the vector.
    for (auto& user : users)
        graph.snapshot.add(std::move(user));
}

bool usable(const vellumcrest_user& user)
{
    // Only the current key set matters; an older one that is lost or expired does not bar a user.
    const vellumcrest_key_set& current = user.get_key_set(user.get_key_index());
    return !current.signing_key_lost && !current.is_expired(kTrustKeyLifetime);
}

// The signer's signature on the signed user's current key set, made with the
// signer's current key; null when there is none.
const vellumcrest_digital_signature* current_link(const vellumcrest_user_info& snapshot,
                                                  const std::string& signer,
                                                  const vellumcrest_user& signed_user)
{
    // A signer outside the snapshot has no current key to compare with, so its signature counts as
    // none.
    const vellumcrest_user* signing = snapshot.lookup(signer);
    if (signing == nullptr)
        return nullptr;
    // A random graph can put several signatures of one signer on a key set; find_key_set_signature
    // decides which of them is judged.
    const auto* signature =
        vc::database::find_key_set_signature(signed_user.get_key_set(signed_user.get_key_index()), signer);
    // A signature under key 0 of a signer whose current index is 1 gives null here.
    return signature != nullptr && signature->key_index == signing->get_key_index() ? signature : nullptr;
}

} // namespace

TEST(WebOfTrust, EveryIndirectPathIsAChainOfCurrentTransitiveSignatures)
{
    // The fixed seed repeats the same graphs with the same standard library, so the round number
    // in a failure is enough to find its graph again.
    std::mt19937 random(20261212);
    vellumcrest_database unopened;
    int indirect_paths = 0;
    std::size_t longest_path = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        RandomGraph graph;
        make_random_graph(random, graph);
        const vc::Status status = unopened.calculate_trust(TrustPool::get().crypto(), graph.root,
                                                           graph.snapshot, kTrustKeyLifetime, false);
        for (const auto& user : graph.snapshot.get_users()) {
            const auto& path = user->trust_path;
            const std::string name = user->get_username();
            // A failed calculation must leave the whole snapshot Untrusted, while a lost or
            // expired key set bars just its own user.
            if (!status || !usable(*user)) {
                EXPECT_EQ(path.level, kTrustUntrusted) << name;
                continue;
            }
            // The root rests on its self-signature alone: one entry with flag 1, whoever else
            // signed it.
            if (name == graph.root) {
                EXPECT_EQ(path.level, kTrustFull);
                EXPECT_EQ(path_text(path), graph.root + "1");
                continue;
            }
            // Whom the root signed with its current key is Fully trusted.
            if (current_link(graph.snapshot, graph.root, *user) != nullptr) {
                EXPECT_EQ(path.level, kTrustFull) << name;
            }
            // Such a user must not keep parts of a path. By the check above, it also has no
            // current signature of the root.
            if (path.level == kTrustUntrusted) {
                EXPECT_TRUE(path.entries.empty());
                continue;
            }
            ASSERT_FALSE(path.entries.empty()) << name;
            EXPECT_EQ(path.entries[0]->user_name, graph.root);
            // The chain root, signers..., user: every link a current signature on
            // a usable key set, all but the last of kind 2.
            std::vector<std::string> chain;
            for (const auto& entry : path.entries)
                chain.push_back(entry->user_name);
            chain.push_back(name);
            // P with the path "R1" gives the chain R, P and must be Full; S with "R1 P0" gives R,
            // P, S and must be Indirect.
            EXPECT_EQ(path.level, chain.size() == 2 ? kTrustFull : kTrustIndirect) << name;
            indirect_paths += path.level == kTrustIndirect ? 1 : 0;
            longest_path = std::max(longest_path, path.entries.size());
            for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
                const vellumcrest_user* signed_user = graph.snapshot.lookup(chain[i + 1]);
                ASSERT_NE(signed_user, nullptr);
                EXPECT_TRUE(usable(*signed_user)) << chain[i + 1];
                const auto* signature = current_link(graph.snapshot, chain[i], *signed_user);
                ASSERT_NE(signature, nullptr) << chain[i] << " on " << chain[i + 1];
                // In the chain R, P, S the link at i = 1 is the last, and P may have signed S with
                // either kind. R's signature on P passes trust on, so it must be transitive.
                const bool last = i + 2 == chain.size();
                if (!last) {
                    EXPECT_EQ(signature->kind, vellumcrest_user::kTransitiveKeySignature) << chain[i];
                }
                // The root's entry is left out because its flag does not follow the kind: Q,
                // signed by R with kind 1 in the first table case, still has the path "R1".
                if (i > 0) {
                    EXPECT_EQ(path.entries[i]->link,
                              signature->kind == vellumcrest_user::kTransitiveKeySignature);
                }
            }
        }
    }
    // The graphs are dense enough to hold indirect paths, long ones included.
    EXPECT_GT(indirect_paths, 100);
    // Three entries mean a chain of the root, two more signers and the user. Without these two
    // lower bounds the test could pass on graphs where no trust travels further than one step.
    EXPECT_GE(longest_path, 3u);
}

// --- user snapshots --------------------------------------------------------------

TEST(UserSnapshots, AllUsersSortedByBytesWithPathsAndOfficerFlag)
{
    TempDir temp;
    vellumcrest_database database;
    ASSERT_TRUE(IsOk(database.create_database(temp.path().string(), kType, kOffice, "R")));
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users;
    users["R"] = TrustPool::get().fresh_copy("R");
    // Chosen so that byte order differs from a dictionary's: capitals come before small letters,
    // and the name starting with byte 0xc3 comes last only if bytes compare as unsigned.
    for (const char* name : {"b", "B", "a", "\xc3\xa4", "Z"}) {
        users[name] = make_user(name);
        users[name]->set_security_officer(std::string(name) == "b");
    }
    database.begin_transaction();
    for (auto& [name, user] : users)
        database.write_user(*user);
    database.commit_transaction();
    // The calculation starts from the local user, so this has to come first.
    database.set_current_local_user(TrustPool::get().fresh_copy("R"));
    ASSERT_TRUE(IsOk(database.update_trust_paths(TrustPool::get().crypto(), kTrustKeyLifetime)));

    for (const bool with_paths : {false, true}) {
        SCOPED_TRACE(with_paths);
        vellumcrest_user_info snapshot;
        // Must be gone after the fetch: the names compared below hold only stored users, so the
        // call replaces the snapshot's content and does not add to it.
        snapshot.add(make_user("left over"));
        database.get_local_user_info(snapshot, with_paths);
        std::vector<std::string> names;
        for (const auto& user : snapshot.get_users()) {
            names.push_back(user->get_username());
            // The flag is filled in only together with the paths. The officer b therefore has it
            // false in the first round and true in the second.
            EXPECT_EQ(user->officer_at_fetch, with_paths && user->is_security_officer()) << names.back();
        }
        EXPECT_EQ(names, (std::vector<std::string>{"B", "R", "Z", "a", "b", "\xc3\xa4"}));
        EXPECT_EQ(snapshot.lookup("R")->trust_path.level, with_paths ? kTrustFull : kTrustUntrusted);
        EXPECT_EQ(snapshot.lookup("R")->trust_path.entries.size(), with_paths ? 1u : 0u);
    }
    // The form for a single user takes no switch and fills in both path and officer flag.
    const auto officer = database.get_local_user_info("b");
    EXPECT_TRUE(officer->officer_at_fetch);
    // R never signed b, and being an officer gives no trust.
    EXPECT_EQ(officer->trust_path.level, kTrustUntrusted);
    EXPECT_EQ(database.get_local_user_info("R")->trust_path.level, kTrustFull);
}

namespace {

// A database of R with R stored and its trust calculated.
std::unique_ptr<TrustDatabase> calculated_database()
{
    // Static because TrustDatabase takes the map by reference. It is used only while the
    // constructor stores the users, so clearing it on the next call does not disturb a database
    // made earlier.
    static std::map<std::string, std::unique_ptr<vellumcrest_user>> users;
    users.clear();
    // R alone is enough for a calculation that succeeds, since the root rests on its own
    // signature.
    users["R"] = TrustPool::get().fresh_copy("R");
    auto stored = std::make_unique<TrustDatabase>(users);
    if (!stored->database.update_trust_paths(TrustPool::get().crypto(), kTrustKeyLifetime))
        throw std::runtime_error("no trust");
    return stored;
}

// Each body builds its own database, so no case depends on another. The unwanted results are cast
// to void, as the call at the end is expected not to return.
const FatalCase kSnapshotMisuses[] = {
    {"a name that is not stored", [] { (void)calculated_database()->database.get_local_user_info("nobody"); },
     "vellumcrest_database::get_local_user_info"},
    {"paths asked for after a close, before a new calculation",
     [] {
         auto stored = calculated_database();
         // The reopened database has no paths until a new calculation. Asking for a user's path is
         // then fatal, while get_trust_snapshot answers in the same state with everyone Untrusted.
         stored->database.close();
         (void)stored->database.open_database(stored->base(), kType, kOffice, "R", false);
         (void)stored->database.get_local_user_info("R");
     },
     "vellumcrest_database::get_local_user_info"},
    {"a verified calculation from another root than the local user",
     [] {
         // The local user is R, but the calculation is asked to start from P with checks on.
         // Without checks another root is allowed, as the random graphs show.
         auto stored = calculated_database();
         vellumcrest_user_info snapshot;
         stored->database.get_local_user_info(snapshot, false);
         (void)stored->database.calculate_trust(TrustPool::get().crypto(), "P", snapshot, kTrustKeyLifetime,
                                                true);
     },
     "vellumcrest_database::calculate_trust"},
};

} // namespace

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(UserSnapshotsDeathTest, ProgramMisusesAreFatal)
{
    expect_fatal_cases(kSnapshotMisuses);
}
