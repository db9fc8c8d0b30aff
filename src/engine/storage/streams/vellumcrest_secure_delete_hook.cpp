/*
 * Routes file removal through a replaceable process-wide function pointer, with unlink as the
 * fallback.
 */
#include "engine/storage/streams/vellumcrest_secure_delete_hook.h"

#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {

std::atomic<SecureDeleteHook> g_secure_delete_hook{nullptr};

bool plain_delete(const std::string& path)
{
    if (::unlink(path.c_str()) == 0)
        return true;
    LogMessageFormat("EnqueueFileForSecureDelete: delete file failed - %s", GetLastErrorText().c_str());
    return false;
}

} // namespace

void SetSecureDeleteHook(SecureDeleteHook hook)
{
    g_secure_delete_hook.store(hook);
}

bool EnqueueFileForSecureDelete(const std::string& path)
{
    // Loaded once into a local, so a hook cleared by another thread between the test and the call
    // cannot lead to a call through null.
    const SecureDeleteHook hook = g_secure_delete_hook.load();
    return hook != nullptr ? hook(path) : plain_delete(path);
}
