#pragma once
// Copying documents to another running client of this user over the
// hand-over channel, and taking such a copy in.
//
// Sending: the target is asked whether it is ready (5 s at most, the
// thread blocked meanwhile so that nothing else runs), the package is
// written into a new temporary folder, the target is asked again and then
// handed the folder; it answers once the files are in its own copy folder
// (60 s at most, since moving may copy across file systems). The temporary
// folder is deleted securely in the end. Every refusal, silence or dead
// peer shows "The target is busy or unavailable.".
//
// Receiving (the window checks first that it is ready): the named folder
// must be ours and private (inter_office_package_move.h), its
// "documents.dat" must load and pass its checks, and only the files it
// names move into a new folder of the user's copy folder. Any failure
// answers false, removes that folder and logs why. On success the window
// comes forward and the documents controller's copy starts from the event
// loop, after the sender has its answer.
#include "ui/shell/platform/handover_channel.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

class Prompter;
class QWidget;

namespace vc::shell {

class DocumentsArea;

struct InterOfficeHandoverPorts
{
    // The rest is set field by field.
    InterOfficeHandoverPorts(DocumentsArea& documents_area, Prompter& prompts)
        : documents(documents_area), prompter(prompts)
    {}

    DocumentsArea& documents;
    Prompter& prompter;
    // The main window (the parent of the dialog and the message box), or null.
    QWidget* window = nullptr;
    // The hand-over channel's runtime folder and the socket that is ours.
    QString runtime_folder;
    std::int64_t own_pid = -1;
    // The per-user folders (MakeUniqueTempSubdir, MakeUniqueCopySubdir,
    // DeleteAllTempFiles, SecureDeleteFile).
    std::function<QString()> make_temp_folder;
    std::function<QString()> make_copy_folder;
    std::function<void(const QString& folder)> delete_folder;
    std::function<void(const QString& file)> secure_delete_file;
    // The export dialog: its result and, on OK, the chosen peer; null: the
    // CInterOfficeDialog over the channel.
    std::function<int(std::int64_t& peer)> choose_peer;
    // The process of the window under a screen point, -1 none; null: the
    // platform's probe.
    std::function<std::int64_t(const QPoint&)> window_process_at_point;
    // Raises and activates this client's main window.
    std::function<void()> bring_forward;
};

class InterOfficeHandover
{
public:
    static constexpr int kReadyMilliseconds = 5000;
    static constexpr int kCopyMilliseconds = 60000;

    explicit InterOfficeHandover(InterOfficeHandoverPorts ports);

    // Mode 2 with all; else 1 when a folder of the documents tree has the
    // selection and the focus; else 0.
    std::uint32_t ExportMode(bool all) const;
    void ExportToOffice(bool all);
    void OnDropDocumentsOnWindow(const QPoint& screen_point);
    // True when the target took the package.
    bool SendInterOfficeExport(std::int64_t peer, std::uint32_t mode);
    bool AcceptInterOfficeCopy(const QByteArray& package_folder);

private:
    int RunExportDialog(std::int64_t& peer) const;
    bool IsLivePeer(std::int64_t pid) const;
    bool IsPeerReady(std::int64_t peer) const;
    void ShowBusy() const;

    InterOfficeHandoverPorts ports_;
    HandoverClient names_client_;
    HandoverClient ready_client_;
    HandoverClient copy_client_;
    // Owns the posted starts of received copies: none runs after this object.
    QObject posted_;
};

} // namespace vc::shell
