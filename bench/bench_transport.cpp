// Throughput of the transport over loopback: 1 MiB messages between a client
// and a codec peer (the server's end), both ways, plain and encrypted, beside
// two references measured in the same run on the same bytes: a plain TCP copy
// of the bytes over loopback, and zlib deflate of the bytes in 4 KiB chunks
// (the floor of an encrypted package, which compresses every chunk). Prints
// MB/s of message bytes, ratios and peak RSS. bench_transport_openssl.sh adds
// a TLS (AES-256-GCM) copy through openssl s_server/s_client.
//
// Usage: bench_transport [MiB per run, default 256]
#include "engine/protocol/transport/vellumcrest_transport_client.h"
#include "engine/vellumcrest_engine.h"
#include "support/derived_key.h"
#include "support/stopwatch.h"
#include "support/transport_peer.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

using bytes = std::vector<std::uint8_t>;
using vc::test::megabytes_per_second;
using vc::test::Stopwatch;
using vc::test::transport_peer;

// 1048576 bytes. Content sizes are whole multiples of this, which the message counts and the
// deflate loop rely on.
constexpr std::size_t kMessage = 1u << 20;

// Linux gives ru_maxrss in KiB; other systems may use another unit. It is the peak of the whole
// process so far, all threads included, and does not fall when memory is freed.
long peak_rss_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Ends the whole process from whichever thread calls it, so a failing reader thread cannot leave
// the main thread waiting. The message goes to stderr, apart from the figures on stdout.
void fail(const char* what)
{
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

// Office-like text: words from a small vocabulary with numbers, so deflate
// has real work (about a third of the size).
bytes make_text(std::size_t n)
{
    static const char* const words[] = {"the",   "document", "version", "of",     "encrypted", "office",
                                        "share", "and",      "user",    "key",    "signed",    "record",
                                        "chunk", "server",   "meeting", "budget", "review",    "notes"};
    bytes out;
    // The last round can run past n by one word, a number and a space: at most 9 + 5 + 1 = 15
    // bytes. The 32 spare bytes cover that without a reallocation.
    out.reserve(n + 32);
    std::uint32_t state = 12345;
    while (out.size() < n) {
        // A linear congruential generator with a fixed start, wrapping modulo 2^32, so each run
        // measures the same bytes.
        state = state * 1103515245u + 12345u;
        // Takes higher bits because the lowest bits of such a generator repeat after short
        // periods.
        const char* word = words[(state >> 16) % (sizeof words / sizeof words[0])];
        out.insert(out.end(), word, word + std::strlen(word));
        if ((state >> 8) % 7 == 0) {
            const auto number = std::to_string((state >> 4) % 100000);
            out.insert(out.end(), number.begin(), number.end());
        }
        out.push_back(' ');
    }
    // Cuts the overshoot, possibly in the middle of a word, so the size is exactly n and divides
    // evenly into messages.
    out.resize(n);
    return out;
}

// Client whose callbacks record progress for a waiting thread. Both callbacks go through notify,
// and the benchmark thread blocks in wait until the recorded state satisfies its condition.
class bench_client : public client
{
public:
    // Closes here, while the mutex and condition variable still exist. Members are destroyed
    // before the base class destructor runs, so closing there would be too late for a callback
    // that still uses them.
    ~bench_client() override { close(); }
    void on_client_connect() override
    {
        notify([this] { connected_ = true; });
    }
    // Adds up lengths and does not look at the payload, so the client side of the figure holds
    // almost nothing but transport work.
    void on_client_message(const std::uint8_t*, std::uint32_t length) override
    {
        notify([&] { received_ += length; });
    }
    // Blocks without a time limit until done is true. The predicate runs with mutex_ held, so it
    // may read connected_ and received_ directly but must not call wait or anything that takes the
    // lock again.
    template <class Predicate> void wait(Predicate done)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done(*this); });
    }
    // This and received_ are guarded by mutex_; read them through wait. They start fresh for each
    // run because run_transport makes a new client.
    bool connected_ = false;
    std::uint64_t received_ = 0;

private:
    template <class Change> void notify(Change change)
    {
        {
            // The change is made under the lock so a waiter cannot test the old value and then
            // sleep through the wakeup. The lock is released before notifying, so the woken thread
            // can take it at once.
            std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
};

struct Figures
{
    double to_client = 0;
    double to_server = 0;
};

// Connects one client to one peer, gives both the same key if asked, then times the two directions
// one after the other on that connection. content must be whole messages, since the division below
// would drop a remainder.
Figures run_transport(const bytes& content, bool encrypted)
{
    vc::platform::TcpListener listener;
    bench_client client;
    client.set_options(0, "", 0, "", "", "127.0.0.1", listener.port(), 600);
    if (!client.client_connect())
        fail("client_connect");
    // The same thread connects and accepts, so the peer exists only after client_connect has
    // returned. The wait that follows makes sure the client has noticed the connection before keys
    // are set.
    transport_peer peer(listener.accept());
    client.wait([](const bench_client& c) { return c.connected_; });
    if (encrypted) {
        // Both ends derive the key from the same secret and salt, so no key is exchanged over the
        // connection. Both must have it before the first message, or one end would read what it
        // cannot open.
        const auto secret = vc::test::bytes_of_text("bench secret");
        const auto salt = vc::test::bytes_of_text("bench salt");
        client.set_session_key(vc::test::derived_symmetric_key(client.get_crypto_manager(), 0, secret, salt));
        if (!peer.codec().set_session_key(vc::test::derived_symmetric_key(peer.crypto(), 0, secret, salt)))
            fail("peer set_session_key");
    }
    Figures figures;
    const std::size_t messages = content.size() / kMessage;

    // Server to client: the peer writes message after message; TCP's window
    // holds it back while the client's event thread catches up.
    Stopwatch watch;
    for (std::size_t i = 0; i < messages; ++i) {
        peer.codec().send(content.data() + i * kMessage, kMessage);
        if (!peer.flush())
            fail("peer send");
    }
    // Equality is enough because the count grows by whole messages of kMessage bytes and exactly
    // this many are sent. The clock therefore covers delivery, not just sending.
    client.wait([&](const bench_client& c) { return c.received_ == messages * kMessage; });
    figures.to_client = megabytes_per_second(static_cast<double>(messages * kMessage), watch.seconds());

    // Client to server: at most four messages ahead of the peer.
    std::mutex mutex;
    std::condition_variable arrived;
    std::size_t delivered = 0;
    // The peer reads on its own thread while this one sends. A missing message ends the run after
    // 60 seconds instead of hanging it.
    std::thread reader([&] {
        bytes message;
        for (std::size_t i = 0; i < messages; ++i) {
            if (!peer.receive_message(message, std::chrono::seconds(60)) || message.size() != kMessage)
                fail("peer receive");
            {
                std::lock_guard lock(mutex);
                ++delivered;
            }
            arrived.notify_all();
        }
    });
    watch.restart();
    for (std::size_t i = 0; i < messages; ++i) {
        std::unique_lock lock(mutex);
        // Limits what is queued ahead to 4 MiB. With delivered at 0, messages 0 to 3 pass at once,
        // while message 4 waits until delivered is 1. Adding 4 on the left avoids an unsigned
        // subtraction below zero.
        arrived.wait(lock, [&] { return delivered + 4 > i; });
        // Released before sending so the reader can record a delivery while send is at work.
        lock.unlock();
        client.send(content.data() + i * kMessage, kMessage);
    }
    reader.join();
    figures.to_server = megabytes_per_second(static_cast<double>(messages * kMessage), watch.seconds());
    client.disconnect();
    // Waits for the event thread to end before the peer and the client go out of scope, so no
    // callback runs during their destruction.
    client.wait_for_event_thread();
    return figures;
}

// Copies the content once over a bare loopback connection. It is the ceiling against which the
// unencrypted figures are printed.
double run_plain_tcp(const bytes& content)
{
    vc::platform::TcpListener listener;
    int error = 0;
    vc::platform::TcpSocket sender = vc::platform::TcpSocket::create(error);
    if (sender.start_connect({0x7F000001u, listener.port()}) != 0)
        fail("tcp connect");
    vc::platform::TcpSocket receiver = listener.accept();
    // A full socket buffer then makes send wait; any result but transferred counts as failure in
    // the loop below.
    sender.set_blocking(true);
    Stopwatch watch;
    std::thread reader([&] {
        bytes buffer(kMessage);
        std::size_t total = 0;
        while (total < content.size()) {
            const auto result = receiver.receive(buffer.data(), buffer.size());
            if (result.kind != vc::platform::IoResult::Kind::transferred)
                fail("tcp receive");
            total += result.count;
        }
    });
    for (std::size_t offset = 0; offset < content.size();) {
        const auto result = sender.send(content.data() + offset, std::min(kMessage, content.size() - offset));
        if (result.kind != vc::platform::IoResult::Kind::transferred)
            fail("tcp send");
        // Advances by what was really taken, so a short send is continued from the right byte.
        offset += result.count;
    }
    reader.join();
    return megabytes_per_second(static_cast<double>(content.size()), watch.seconds());
}

double run_deflate(const bytes& content)
{
    // compressBound gives the worst case for 4096 input bytes, so even a chunk that grows fits.
    bytes out(compressBound(4096));
    Stopwatch watch;
    // Takes full chunks of 4096 without a check for a shorter tail, so the content size must be a
    // multiple of 4096. Each 1 MiB message gives 256 chunks.
    for (std::size_t offset = 0; offset < content.size(); offset += 4096) {
        // compress2 reads the room from length and overwrites it with the compressed size, so it
        // must be set again for each chunk.
        uLongf length = static_cast<uLongf>(out.size());
        if (compress2(out.data(), &length, content.data() + offset, 4096, Z_DEFAULT_COMPRESSION) != Z_OK)
            fail("deflate");
    }
    return megabytes_per_second(static_cast<double>(content.size()), watch.seconds());
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const std::size_t mib = argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 256;
    // Zero or text that is no number becomes 1 MiB, so there is at least one message to time.
    const bytes content = make_text(std::max<std::size_t>(mib, 1) * kMessage);
    std::printf("transport over loopback, %zu MiB in 1 MiB messages (text)\n", content.size() >> 20);

    const double tcp = run_plain_tcp(content);
    const double deflate = run_deflate(content);
    // The unencrypted run is set against TCP and the encrypted one against deflate, because
    // compression is the expected limit once packages are used.
    const Figures plain = run_transport(content, false);
    const Figures encrypted = run_transport(content, true);

    std::printf("%-34s %10.1f MB/s\n", "plain TCP copy", tcp);
    std::printf("%-34s %10.1f MB/s\n", "zlib deflate, 4 KiB chunks", deflate);
    std::printf("%-34s %10.1f MB/s  (%.2f of TCP)\n", "plain, server to client", plain.to_client,
                vc::test::ratio(plain.to_client, tcp));
    std::printf("%-34s %10.1f MB/s  (%.2f of TCP)\n", "plain, client to server", plain.to_server,
                vc::test::ratio(plain.to_server, tcp));
    std::printf("%-34s %10.1f MB/s  (%.2f of deflate)\n", "encrypted, server to client", encrypted.to_client,
                vc::test::ratio(encrypted.to_client, deflate));
    std::printf("%-34s %10.1f MB/s  (%.2f of deflate)\n", "encrypted, client to server", encrypted.to_server,
                vc::test::ratio(encrypted.to_server, deflate));
    // The content stays in memory throughout, so its size is printed beside the peak; with 256 MiB
    // it is 262144 KiB.
    std::printf("peak RSS %ld KiB (content %zu KiB)\n", peak_rss_kib(), content.size() >> 10);
    return 0;
}
