// The backup commands' enabling: Select All (82), Create (83), Edit (84),
// Delete (85) and View Report (86).
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <algorithm>

namespace vc::backup {

bool CBackupInterface::IsCommandEnabled(int code)
{
    switch (code) {
    case kCmdSelectAll:
        // Wider than IsSessionUsable: an offline window is enough here, whatever the engine's
        // session says, because selecting rows sends no request. The pane must be active in either
        // case.
        return (IsSessionUsable() ||
                ports_.frame.GetSessionState() == vc::shell::FrameSessionState::Offline) &&
               active_;
    case kCmdCreate:
        // Create depends on no selection, so it also works while the pane is inactive.
        return IsSessionUsable();
    case kCmdEdit: {
        if (!IsSessionUsable() || !active_)
            return false;
        const Ids ids = SelectedIds();
        // A poll of the command state leaves the filters alone: only a
        // command that runs drops a job it cannot read.
        vellumcrest_object_info info;
        // The order matters: the size test guards front(), and info is read only after a
        // successful fetch. With two jobs selected the answer is false without a call to the
        // engine.
        return ids.size() == 1 && !IsRunning(ids.front()) &&
               ports_.engine.get_object_info(ids.front(), vellumcrest_object_info::kLock, info) &&
               info.is_locked_locally;
    }
    case kCmdDelete: {
        if (!IsSessionUsable() || !active_)
            return false;
        const Ids ids = SelectedIds();
        // One idle job is enough, because DeleteJobs leaves the running ones out. With three jobs
        // selected and two running the command is enabled; with nothing selected any_of gives
        // false.
        return std::any_of(ids.begin(), ids.end(), [this](std::int64_t id) { return !IsRunning(id); });
    }
    case kCmdViewReport: {
        if (!active_)
            return false;
        const Ids ids = SelectedIds();
        vellumcrest_object_info info;
        // Viewing needs no usable session, only the job's version summary. A job that is
        // unsynchronized or still synchronizing stays disabled until its versions have arrived.
        return ids.size() == 1 &&
               ports_.engine.get_object_info(ids.front(), vellumcrest_object_info::kVersionSummary, info) &&
               !info.is_unsynchronized && !info.is_synchronizing;
    }
    default:
        LogMessage("CBackupInterface::IsCommandEnabled: illegal/unknown command");
        VC_FATAL("CBackupInterface::IsCommandEnabled");
    }
}

} // namespace vc::backup
