/*
 * Hooks the process-wide trace log to one office_log_writer, held in a global that route_line()
 * reads for each line.
 */
#include "server/log/office_trace_log_route.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <atomic>

namespace vc::office {

namespace {

std::atomic<office_log_writer*> g_routed_to{nullptr};

void route_line(const char* line)
{
    if (office_log_writer* writer = g_routed_to.load())
        writer->write(office_log_stream::err, line);
}

} // namespace

office_trace_log_route::office_trace_log_route(office_log_writer& writer)
{
    if (GetLogHook() != nullptr)
        return;
    // Set before the hook goes in, so that the first hooked line finds its writer; the destructor
    // undoes both in reverse.
    g_routed_to = &writer;
    SetLogHook(&route_line);
    installed_ = true;
}

office_trace_log_route::~office_trace_log_route()
{
    if (!installed_)
        return;
    SetLogHook(nullptr);
    g_routed_to = nullptr;
}

} // namespace vc::office
