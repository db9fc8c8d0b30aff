/*
 * Hands documents to another running client and takes packages from one. To send, it asks whether
 * the peer is ready, has the documents area fill a temporary folder, asks again and sends the
 * folder's path; the folder is deleted whatever the answer. To receive, it checks the folder,
 * moves the package's files into a folder of its own and answers before the documents area goes on
 * with them.
 */
#include "ui/shell/central/inter_office_handover.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/shell/central/inter_office_package_move.h"
#include "ui/shell/dialogs/inter_office_dialog.h"
#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/ports/documents_area.h"

#include <QFile>
#include <QTimer>

#include <algorithm>

namespace vc::shell {
namespace {

constexpr std::uint32_t kModeSelection = 0;
constexpr std::uint32_t kModeFolder = 1;
constexpr std::uint32_t kModeAll = 2;

} // namespace

// The clients are built from ports_, not from the moved-from parameter, so ports_ has to be
// declared before them. Each has its own time limit.
InterOfficeHandover::InterOfficeHandover(InterOfficeHandoverPorts ports)
    : ports_(std::move(ports)),
      names_client_(ports_.runtime_folder, HandoverClient::kDefaultTimeoutMilliseconds, ports_.own_pid),
      ready_client_(ports_.runtime_folder, kReadyMilliseconds, ports_.own_pid),
      copy_client_(ports_.runtime_folder, kCopyMilliseconds, ports_.own_pid)
{}

std::uint32_t InterOfficeHandover::ExportMode(bool all) const
{
    if (all)
        return kModeAll;
    return ports_.documents.IsDocumentTreeSelection() ? kModeFolder : kModeSelection;
}

void InterOfficeHandover::ExportToOffice(bool all)
{
    // The mode is fixed before the dialog opens; a cancelled dialog or a peer id of 0 or less
    // sends nothing.
    const std::uint32_t mode = ExportMode(all);
    std::int64_t peer = -1;
    if (RunExportDialog(peer) == kIdOk && peer > 0)
        SendInterOfficeExport(peer, mode);
}

int InterOfficeHandover::RunExportDialog(std::int64_t& peer) const
{
    // When set, this chooser replaces the dialog altogether.
    if (ports_.choose_peer)
        return ports_.choose_peer(peer);
    CInterOfficeDialog dialog(
        ports_.window,
        [this](CInterOfficeDialog::PeerNames& peers) {
            // A peer that does not answer with its names is left out of the list.
            for (const std::int64_t pid : names_client_.LivePeers()) {
                std::string names;
                if (names_client_.AskNames(pid, names))
                    peers.emplace_back(pid, std::move(names));
            }
            return true;
        },
        &ports_.prompter);
    const int result = dialog.DoModal();
    peer = dialog.ChosenPeer();
    return result;
}

bool InterOfficeHandover::IsLivePeer(std::int64_t pid) const
{
    // The window under the pointer may belong to any program or to this one, so just a process
    // listed among the live peers, and not this one, is accepted.
    if (pid <= 0 || pid == ports_.own_pid)
        return false;
    const std::vector<std::int64_t> peers = ready_client_.LivePeers();
    return std::find(peers.begin(), peers.end(), pid) != peers.end();
}

void InterOfficeHandover::OnDropDocumentsOnWindow(const QPoint& screen_point)
{
    const std::int64_t pid = ports_.window_process_at_point
                                 ? ports_.window_process_at_point(screen_point)
                                 : PlatformClientWindowProbe::WindowProcessAtPoint(screen_point);
    if (IsLivePeer(pid))
        SendInterOfficeExport(pid, ExportMode(false));
}

bool InterOfficeHandover::IsPeerReady(std::int64_t peer) const
{
    bool ready = false;
    // No answer counts as not ready.
    return ready_client_.AskReady(peer, ready) && ready;
}

void InterOfficeHandover::ShowBusy() const
{
    ports_.prompter.Prompt(ports_.window, QStringLiteral("The target is busy or unavailable."),
                           QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
}

bool InterOfficeHandover::SendInterOfficeExport(std::int64_t peer, std::uint32_t mode)
{
    // Asked before anything is exported, so a busy peer costs no temporary folder.
    if (!IsPeerReady(peer)) {
        ShowBusy();
        return false;
    }
    const QString folder = ports_.make_temp_folder();
    if (folder.isEmpty())
        return false;
    bool done = false;
    ports_.documents.DoInterOfficeCopySend(mode, folder, done);
    if (!done) {
        // The controller reported; an empty folder of ours may still be there.
        ports_.delete_folder(folder);
        return false;
    }
    bool accepted = false;
    // The export may have taken long, so readiness is asked again, and the path goes out only on a
    // yes. A delivered request that the peer refuses is treated like a failed one.
    if (!IsPeerReady(peer) || !copy_client_.SendCopy(peer, QFile::encodeName(folder), accepted) ||
        !accepted) {
        ShowBusy();
        // A failed call must not leave a true value to be returned.
        accepted = false;
    }
    // What the target took is gone from here; the rest goes securely.
    ports_.delete_folder(folder);
    return accepted;
}

bool InterOfficeHandover::AcceptInterOfficeCopy(const QByteArray& package_folder)
{
    QString why;
    // Comes before the package is read, so nothing in a folder that fails this check is opened as
    // a package.
    if (!IsOwnPrivateFolder(package_folder, why)) {
        LogMessageFormat("CCentralInterface::AcceptInterOfficeCopy: package %s refused - %s",
                         package_folder.constData(), why.toUtf8().constData());
        return false;
    }
    const QString source = QFile::decodeName(package_folder);
    QStringList files;
    if (!ports_.documents.PackageFiles(source, files)) {
        LogMessageFormat("CCentralInterface::AcceptInterOfficeCopy: package %s refused - no valid package",
                         package_folder.constData());
        return false;
    }
    const QString copy = ports_.make_copy_folder();
    if (copy.isEmpty())
        return false;
    // Moves just the files that PackageFiles listed. If it fails, the new folder is deleted with
    // whatever had already arrived.
    if (!MovePackageFiles(source, files, copy, ports_.secure_delete_file, why)) {
        LogMessageFormat("CCentralInterface::AcceptInterOfficeCopy: package %s refused - %s",
                         package_folder.constData(), why.toUtf8().constData());
        ports_.delete_folder(copy);
        return false;
    }
    if (ports_.bring_forward)
        ports_.bring_forward();
    // The sender waits for the answer: the wizard runs once it has it.
    QTimer::singleShot(0, &posted_, [this, copy] { ports_.documents.ReceiveInterOfficeCopy(copy); });
    // The timer fires once control is back in the event loop, and not at all if posted_ is
    // destroyed first.
    return true;
}

} // namespace vc::shell
