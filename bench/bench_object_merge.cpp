// Changes merged per second into a stored object: a change of 20 audits (ten
// versions created and uploaded by another user) merged into a copy of the
// stored object that lacks them, and the same change merged again (every
// audit already known). Each merge works on a fresh copy of the stored
// object; the copy alone is the floor. A merge first runs on a trial copy and
// is then repeated on the object, so it costs about two passes and a copy.
//
// Usage: bench_object_merge [seconds per figure, default 1]
#include "engine/objects/object_model_test_support.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    vc::test::ActionUsers users;
    vc::test::Replicas replicas(users);
    replicas.create(true);
    replicas.step("ann", [&](vellumcrest_object& o) { vc::test::upload_newest(users, o, *users.ann, 1); });
    const auto stored = replicas.of("bob").clone();
    std::unique_ptr<vellumcrest_object> change;
    replicas.step(
        "ann",
        [&](vellumcrest_object& o) {
            for (int i = 0; i < 10; ++i) {
                auto metadata = vc::test::object_metadata("benchmark version");
                std::uint32_t id = 0;
                if (!o.action_create_version(users.crypto, *users.ann, 7, 0, &metadata, id))
                    std::exit(1);
                vc::test::upload_newest(users, o, *users.ann, 1);
            }
        },
        &change);
    change->set_lock_token(0);
    const auto merged = replicas.of("bob").clone();

    auto merge = [&](const vellumcrest_object& base) {
        return vc::test::operations_per_second(seconds, [&] {
            auto target = base.clone();
            bool removed = false;
            if (vc::Status status =
                    target->merge_change(users.crypto, users.users, users.bob.get(), *change, false, removed);
                !status) {
                std::fprintf(stderr, "merge refused: %s\n", status.reason().c_str());
                std::exit(1);
            }
        });
    };
    const double copies = vc::test::operations_per_second(seconds, [&] { (void)stored->clone(); });
    const double fresh = merge(*stored);
    const double known = merge(*merged);

    std::printf("stored object: %zu audits, %zu versions; change: %zu audits, %zu versions\n",
                stored->audits().size(), stored->versions().size(), change->audits().size(),
                change->versions().size());
    std::printf("%-34s %12s\n", "figure", "changes/s");
    std::printf("%-34s %12.0f\n", "merge of a 20-audit change", fresh);
    std::printf("%-34s %12.0f\n", "the same change again (all known)", known);
    std::printf("%-34s %12.0f\n", "copy of the stored object (floor)", copies);
    return 0;
}
