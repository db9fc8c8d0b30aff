#include "server/net/office_serve.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

namespace vc::office {

namespace {

void log_to_standard_error(const char* line)
{
    std::cerr << line << '\n';
}

} // namespace

int serve_office(const serve_options& options)
{
    office_fault fault = office_fault::none;
    if (options.faults.size() > 1) {
        std::cerr << "vellumcrest-office: one --fault at a time\n";
        return 2;
    }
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
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    // Dropped connections and their reasons are the operator's to see.
    if (GetLogHook() == nullptr)
        SetLogHook(&log_to_standard_error);

    office_server_options server_options;
    server_options.listen_address = options.listen_address;
    server_options.port = options.port;
    std::unique_ptr<office_server> server;
    if (vc::Status status = office_server::start_on_folder(options.store, server_options, server); !status) {
        std::cerr << "vellumcrest-office: " << status.reason() << '\n';
        return 1;
    }
    office_session_settings limits = server->settings();
    limits.pending_connection_limit = options.pending_connection_limit;
    limits.unauthenticated_idle_timeout = options.unauthenticated_idle_timeout;
    if (vc::Status status = server->set_settings(limits); !status) {
        std::cerr << "vellumcrest-office: " << status.reason() << '\n';
        return 2;
    }
    if (fault != office_fault::none) {
        server->set_fault(fault);
        std::cerr << "vellumcrest-office: fault switch " << office_fault_name(fault) << " is on\n";
    }
    std::cout << "serving office " << server->store().office_name() << " on " << options.listen_address << ':'
              << server->port() << std::endl;

    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    std::cout << "stopping" << std::endl;
    server->stop();
    return 0;
}

} // namespace vc::office
