// Twenty client engines over one office in process, each creating documents
// shared with all the others, uploading versions, locking, editing and
// reading the others' documents, and logging out and in every few passes
// (tests/support/change_load.h). Prints the refusals of received changes by
// kind and how many live engines ended unlike a fresh engine of their user
// synchronised from the office; both should be nothing.
//
// Usage: bench_office_relogin_load [clients] [passes] [relogin_every]
#include "bench_office_session.h"
#include "bench_support.h"
#include "engine/vellumcrest_engine.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "support/change_load.h"
#include "support/key_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vc::bench::require;

int argument(int argc, char** argv, int index, int fallback)
{
    return argc > index ? std::atoi(argv[index]) : fallback;
}

// The live engine's documents, then (the live session ends at the fresh
// login of its user) a fresh engine's: whether they are equal.
bool ends_like_fresh(vc::test::ChangeLoad& load, std::size_t index, std::uint16_t port)
{
    const std::string live = vc::test::ChangeLoad::describe_documents(load.client(index));
    vc::test::Engine fresh;
    require(fresh.login(port, load.user(index)), "a fresh engine's login");
    return live == vc::test::ChangeLoad::describe_documents(fresh);
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const int clients = argument(argc, argv, 1, 20);
    vc::test::change_load_options options;
    options.passes = argument(argc, argv, 2, 12);
    options.relogin_every = argument(argc, argv, 3, 3);
    vellumcrest_crypto_manager::set_passphrase_round_ceiling(1u << 22);
    vc::test::FakeClock::start(0, 1000);

    vc::test::KeySession keys;
    std::unique_ptr<vc::office::office_server> server;
    require(static_cast<bool>(vc::office::office_server::start_in_memory("office", {}, server)), "no office");
    vc::office::office_session_settings settings = server->settings();
    settings.greeting.transport_security_level = 0;
    require(static_cast<bool>(server->set_settings(settings)), "the office's settings");
    std::vector<std::string> users;
    std::map<std::string, std::unique_ptr<vellumcrest_user>> records;
    for (int i = 0; i < clients; ++i) {
        users.push_back("user" + std::to_string(i));
        records[users.back()] = vc::bench::add_office_user(keys.crypto, server->store(), users.back());
    }

    const auto start = std::chrono::steady_clock::now();
    {
        vc::test::ChangeLoad load(server->port(), users, options);
        require(load.run(), load.failure().c_str());
        require(load.settle(), load.failure().c_str());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int unlike = 0;
        for (std::size_t i = 0; i < load.client_count(); ++i)
            unlike += ends_like_fresh(load, i, server->port()) ? 0 : 1;
        std::printf("%d clients, %d passes, %d re-logins in %.1f s: %s; %d of %d live engines unlike a "
                    "fresh one\n",
                    clients, options.passes, load.relogins(), seconds,
                    vc::test::ChangeLoad::describe(load.refusals()).c_str(), unlike, clients);
    }
    server->stop();
    return 0;
}
