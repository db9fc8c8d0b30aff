// A received inter-office package whose share list names N people unknown in
// this office (and a few users valid here), cleaned as the receiving side
// cleans every entry's list before its wizard opens, at N and 4 N. Beside it
// the floor: the same list copied. Goal: the cleaning grows linearly, a ratio
// of about 4 from N to 4 N (deleting the strangers one by one once grew with
// the square of their count: 16). Figures in milliseconds, the best of three
// runs; a first argument gives another N.
//
// Usage: bench_inter_office_share_list [N, default 40000]
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/test_users.h"
#include "ui/documents/inter_office/office_user_names.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using vc::test::best_measured_seconds;
using vc::test::Stopwatch;

constexpr int kRuns = 3;
constexpr int kValidUsers = 16;
// No office limit on the age of a key.
constexpr std::int32_t kKeyExpiryMonths = -1;

// The office: a few users with a key, none of the strangers.
std::unique_ptr<vellumcrest_user_info> MakeOffice(vc::test::KeySession& session)
{
    const auto keyed = vc::test::make_user_with_keys(session.crypto, "template", vc::test::kSeedPassphrase);
    auto users = std::make_unique<vellumcrest_user_info>();
    for (int i = 0; i < kValidUsers; ++i) {
        auto user = keyed->clone_public();
        user->set_username("user" + std::to_string(i));
        user->set_enabled(true);
        users->add(std::move(user));
    }
    return users;
}

// N strangers and the valid users, in the sorted order of a well-formed list.
vellumcrest_object_share_list MakeList(int strangers)
{
    std::vector<std::string> names;
    for (int i = 0; i < strangers; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "stranger%08d", i);
        names.emplace_back(name);
    }
    for (int i = 0; i < kValidUsers; ++i)
        names.push_back("user" + std::to_string(i));
    std::sort(names.begin(), names.end());
    vellumcrest_object_share_list list;
    list.set_share_list_timestamp(7);
    for (const std::string& name : names)
        list.set_share(name, 499);
    return list;
}

struct Figures
{
    double clean_ms;
    double copy_ms;
};

Figures Measure(const OfficeUserNames& judge, int strangers)
{
    const vellumcrest_object_share_list source = MakeList(strangers);
    Figures figures{};
    figures.clean_ms =
        best_measured_seconds(kRuns,
                              [&] {
                                  vellumcrest_object_share_list list = source;
                                  const Stopwatch watch;
                                  const bool removed = judge.CleanShareList(list);
                                  const double seconds = watch.seconds();
                                  if (!removed || list.get_entry_count() != kValidUsers) {
                                      std::fprintf(stderr,
                                                   "bench_inter_office_share_list: %d entries kept, not %d\n",
                                                   list.get_entry_count(), kValidUsers);
                                      std::exit(1);
                                  }
                                  return seconds;
                              }) *
        1000;
    figures.copy_ms = best_measured_seconds(kRuns,
                                            [&] {
                                                const Stopwatch watch;
                                                const vellumcrest_object_share_list copy = source;
                                                const double seconds = watch.seconds();
                                                if (copy.get_entry_count() != source.get_entry_count())
                                                    std::exit(1);
                                                return seconds;
                                            }) *
                      1000;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40000;
    vc::test::KeySession session;
    const std::unique_ptr<vellumcrest_user_info> users = MakeOffice(session);
    const OfficeUserNames judge(*users, kKeyExpiryMonths);
    const Figures small = Measure(judge, n);
    const Figures large = Measure(judge, 4 * n);
    std::printf("package share list of strangers (best of %d, ms)   N=%d        4 N   ratio\n", kRuns, n);
    std::printf("  %-34s %10.2f %10.2f  %5.2f\n", "cleaned", small.clean_ms, large.clean_ms,
                large.clean_ms / small.clean_ms);
    std::printf("  %-34s %10.2f %10.2f  %5.2f\n", "copied (floor)", small.copy_ms, large.copy_ms,
                large.copy_ms / small.copy_ms);
    const double ratio = large.clean_ms / small.clean_ms;
    std::printf("  goal: cleaned ratio about 4 (at most 6) %s\n", ratio <= 6 ? "ok" : "MISSED");
    return ratio <= 6 ? 0 : 1;
}
