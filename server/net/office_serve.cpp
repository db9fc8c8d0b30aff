/*
 * Runs an office in the foreground: it checks the fault name, blocks the stop signals, sets up
 * logging, starts the server on the store folder, applies the limits and then sleeps in sigwait()
 * until SIGINT or SIGTERM. Connections are handled on the server's own thread meanwhile. A bad
 * fault name or refused settings return 2, a failed start returns 1.
 */
#include "server/net/office_serve.h"

#include "server/log/office_log_writer.h"
#include "server/log/office_trace_log_route.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

namespace vc::office {

int serve_office(const serve_options& options)
{
    office_fault fault = office_fault::none;
    if (options.faults.size() > 1) {
        std::cerr << "vellumcrest-office: one --fault at a time\n";
        return 2;
    }
    // Runs at most once after the check above; with no name given, fault stays none.
    for (const std::string& name : options.faults) {
        const std::optional<office_fault> found = find_office_fault(name);
        if (!found) {
            std::cerr << "vellumcrest-office: unknown fault " << name << "; known:";
            for (const office_fault_entry& entry : office_faults())
                std::cerr << ' ' << entry.name;
            std::cerr << '\n';
            return 2;
        }
        fault = *found;
    }

    // The loop thread inherits the blocked signals; this thread waits for them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // Blocked before anything starts, so a signal that comes during start-up stays pending and
    // sigwait() takes it at once, instead of it ending the process.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    // Dropped connections and their reasons are the operator's to see, from
    // here on through a writer of their own: the serving thread never waits
    // for whoever reads them.
    office_log_writer log;
    // Locals end in reverse order, on early returns too: the server joins its loop thread, then
    // the hook is removed, and last the log drains what is queued.
    const office_trace_log_route trace_log(log);

    office_server_options server_options;
    server_options.listen_address = options.listen_address;
    server_options.port = options.port;
    std::unique_ptr<office_server> server;
    if (vc::Status status = office_server::start_on_folder(options.store, server_options, server); !status) {
        log.write(office_log_stream::err, "vellumcrest-office: " + status.reason());
        return 1;
    }
    // Begins with the server's own settings, whose greeting was read from the store, so that only
    // the two limits change.
    office_session_settings limits = server->settings();
    limits.pending_connection_limit = options.pending_connection_limit;
    limits.login_deadline = options.login_deadline;
    if (vc::Status status = server->set_settings(limits); !status) {
        log.write(office_log_stream::err, "vellumcrest-office: " + status.reason());
        return 2;
    }
    if (fault != office_fault::none) {
        server->set_fault(fault);
        log.write(office_log_stream::err,
                  "vellumcrest-office: fault switch " + std::string(office_fault_name(fault)) + " is on");
    }
    log.write(office_log_stream::out, "serving office " + server->store().office_name() + " on " +
                                          options.listen_address + ':' + std::to_string(server->port()));

    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    log.write(office_log_stream::out, "stopping");
    // Joins the loop thread, whose closing lines for each connection still reach the log.
    server->stop();
    return 0;
}

} // namespace vc::office
