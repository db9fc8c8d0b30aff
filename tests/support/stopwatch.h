#pragma once
// The timer of the benchmarks and the figures they print from it: rates per
// second, MB/s (1 MB = 10^6 bytes) and ratios to a reference.
#include <algorithm>
#include <chrono>

namespace vc::test {

// A steady clock that starts when made.
class Stopwatch
{
public:
    Stopwatch() : start_(clock::now()) {}
    void restart() { start_ = clock::now(); }
    double seconds() const { return std::chrono::duration<double>(clock::now() - start_).count(); }
    double milliseconds() const { return seconds() * 1000; }

private:
    using clock = std::chrono::steady_clock;
    clock::time_point start_;
};

inline double rate_per_second(double count, double seconds)
{
    return count / seconds;
}

inline double megabytes_per_second(double bytes, double seconds)
{
    return bytes / seconds / 1e6;
}

// Ours over the reference's figure; 0 when the reference was not measured.
inline double ratio(double ours, double reference)
{
    return reference > 0 ? ours / reference : 0;
}

// Runs operation() in batches until at least `seconds` have passed; the
// operations per second. Batches keep the clock out of short operations.
template <class Operation> double operations_per_second(double seconds, Operation operation, int batch = 8)
{
    const Stopwatch watch;
    long count = 0;
    double elapsed = 0;
    do {
        for (int i = 0; i < batch; ++i)
            operation();
        count += batch;
        elapsed = watch.seconds();
    } while (elapsed < seconds);
    return rate_per_second(static_cast<double>(count), elapsed);
}

// The fastest of `repetitions` runs of work(), in seconds.
template <class Work> double best_seconds(int repetitions, Work work)
{
    double best = 1e9;
    for (int i = 0; i < repetitions; ++i) {
        const Stopwatch watch;
        work();
        best = std::min(best, watch.seconds());
    }
    return best;
}

// The same for work() that measures itself (to leave its set-up out) and
// returns its seconds.
template <class Work> double best_measured_seconds(int repetitions, Work work)
{
    double best = 1e9;
    for (int i = 0; i < repetitions; ++i)
        best = std::min(best, work());
    return best;
}

// Prints one line "    name:  1234.5 MB/s" (name padded to a column) and
// returns the MB/s. With a reference, appends "  ratio to NAME 0.93".
double print_rate(const char* name, double bytes, double seconds);
double print_rate(const char* name, double bytes, double seconds, const char* reference_name,
                  double reference_megabytes_per_second);

} // namespace vc::test
