#pragma once
// office_trace_log_route: while it lives, the process's trace log goes to a
// log writer's standard error, unless another hook was installed first (a
// test's capture keeps its lines). The writer must outlive the route, and no
// thread may log any more when the route ends.
#include "server/log/office_log_writer.h"

namespace vc::office {

class office_trace_log_route
{
public:
    explicit office_trace_log_route(office_log_writer& writer);
    ~office_trace_log_route();
    office_trace_log_route(const office_trace_log_route&) = delete;
    office_trace_log_route& operator=(const office_trace_log_route&) = delete;

private:
    bool installed_ = false;
};

} // namespace vc::office
