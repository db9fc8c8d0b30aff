/*
 * Formats benchmark throughput as aligned console lines. Both public overloads share one helper
 * that leaves the line open, so a ratio can follow the figure before the newline.
 */
#include "support/stopwatch.h"

#include <cstdio>
#include <string>

namespace vc::test {

namespace {

double print_figure(const char* name, double bytes, double seconds)
{
    const double figure = megabytes_per_second(bytes, seconds);
    // The colon joins the name before padding, so names up to 16 characters keep the figures
    // aligned; 50,000,000 bytes in 0.5 s print as 100.0.
    std::printf("    %-17s%8.1f MB/s", (std::string(name) + ":").c_str(), figure);
    return figure;
}

} // namespace

double print_rate(const char* name, double bytes, double seconds)
{
    const double figure = print_figure(name, bytes, seconds);
    std::printf("\n");
    return figure;
}

double print_rate(const char* name, double bytes, double seconds, const char* reference_name,
                  double reference_megabytes_per_second)
{
    const double figure = print_figure(name, bytes, seconds);
    std::printf("  ratio to %s %.2f\n", reference_name, ratio(figure, reference_megabytes_per_second));
    return figure;
}

} // namespace vc::test
