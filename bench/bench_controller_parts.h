#pragma once
// The parts every documents-controller benchmark builds around the shell's
// fakes: a work-file checker that is never shown, area views that stay on
// one filter, and the central interface's and the documents controller's
// ports over the fakes with the engine port the benchmark measures (the fake
// engine or a real client).
#include "ui/components/popups/popup_registry.h"
#include "ui/components/ports/clock.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/area_views.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/filter_tree/filter_tree_host.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace vc::bench {

class NoWorkFileChecker final : public vc::documents::WorkFileChecker
{
public:
    int CheckWorkFiles(const std::vector<vc::documents::WorkFileToCheck>&, bool,
                       vc::documents::WorkFileCheckOutcome&) override
    {
        return kKilled;
    }
};

class QuietAreaViews final : public vc::shell::AreaViews
{
public:
    explicit QuietAreaViews(std::uint32_t filter = 101) : filter_(filter) {}
    std::uint32_t CurrentFilter(vc::shell::AreaType) const override { return filter_; }
    void Activate(vc::shell::AreaType, std::uint32_t) override {}
    void EnableAll(bool) override {}

private:
    std::uint32_t filter_;
};

// The filter tree's host: the documents area on "All" (101), options at
// their defaults, nothing moved or dropped.
class BenchTreeHost final : public vc::shell::FilterTreeHost
{
public:
    const COptions& GetUserOptions() override { return options; }
    vc::shell::AreaType GetActiveType() const override { return vc::shell::AreaType::Documents; }
    std::uint32_t GetFilter() const override { return 101; }
    void SetFilter(std::uint32_t) override {}
    void MoveFolderToFolder(const QStringList&, const QStringList&) override {}
    void OnDropDocumentsOnWindow(const QPoint&) override {}
    COptions options;
};

class NoClientWindows final : public vc::shell::ClientWindowProbe
{
public:
    bool IsClientWindowAtPoint(const QPoint&) const override { return false; }
};

// Fakes is the test bench's ShellHarness or the benchmarks' ShellFakes; the
// documents area and the main window's message target are given.
template <typename Fakes>
vc::shell::CentralInterfacePorts
CentralPortsOver(vc::shell::EnginePort& engine, Fakes& fakes, vc::shell::AreaViews& views,
                 vc::shell::DocumentSteps& steps, vc::shell::DocumentsArea& documents, MessageTarget* window)
{
    return {engine,
            fakes.frame,
            fakes.panes,
            views,
            fakes.folders,
            documents,
            fakes.messages,
            fakes.backup,
            fakes.users,
            fakes.chat,
            steps,
            fakes.prompter,
            fakes.waits,
            fakes.secure_deleter,
            fakes.mail,
            window,
            QString(),
            QString(),
            {},
            {},
            {}};
}

// The same with the fakes' documents area and message target.
template <typename Fakes>
vc::shell::CentralInterfacePorts CentralPortsOver(vc::shell::EnginePort& engine, Fakes& fakes,
                                                  vc::shell::AreaViews& views,
                                                  vc::shell::DocumentSteps& steps)
{
    return CentralPortsOver(engine, fakes, views, steps, fakes.documents, fakes.window.target());
}

// A controller without pane or dialog parent, with the filter tree when one
// is given, and on the fakes' clock unless another is given.
template <typename Fakes>
DocInterfacePorts DocPortsOver(vc::shell::EnginePort& engine, vc::shell::CentralInterface& central,
                               Fakes& fakes, vc::shell::LocalFolders& folders, DocumentDialogs& dialogs,
                               vc::documents::WorkFileChecker& checker,
                               vc::shell::CHostTreeView* tree = nullptr, const Clock* clock = nullptr)
{
    std::function<const CFolderTree*()> folder_tree;
    std::function<vc::shell::CHostTreeView*()> filter_tree;
    if (tree != nullptr) {
        folder_tree = [tree] { return &tree->FolderTree(); };
        filter_tree = [tree] { return tree; };
    }
    return {engine,
            central,
            fakes.frame,
            folders,
            fakes.prompter,
            fakes.waits,
            clock != nullptr ? *clock : static_cast<const Clock&>(fakes.clock),
            fakes.launcher,
            dialogs,
            checker,
            std::move(folder_tree),
            {},
            std::move(filter_tree),
            nullptr,
            {}};
}

// The real central interface and local folders over the fakes, the
// session's dialogs registered as its pop-ups.
template <typename Fakes> struct CentralOverFakes
{
    CentralOverFakes(vc::shell::EnginePort& engine, Fakes& fakes, std::uint32_t filter = 101)
        : CentralOverFakes(engine, fakes, fakes.documents, fakes.window.target(), filter)
    {}
    // The documents area and the main window's message target given: a
    // controller answering as the area, a window running the dispatch.
    CentralOverFakes(vc::shell::EnginePort& engine, Fakes& fakes, vc::shell::DocumentsArea& documents,
                     MessageTarget* window, std::uint32_t filter = 101)
        : installed_popups(fakes.frame.popups), views(filter), session(fakes.frame),
          folders({session, documents, fakes.secure_deleter, fakes.secure_delete_dialogs, fakes.prompter,
                   fakes.waits}),
          central(CentralPortsOver(engine, fakes, views, steps, documents, window))
    {}

    ScopedPopupRegistry installed_popups;
    QuietAreaViews views;
    vc::shell::NullDocumentSteps steps;
    vc::shell::MainFrameFolderSession session;
    vc::shell::LocalFolders folders;
    vc::shell::CentralInterface central;
};

// A count option and the rounds option of a benchmark ("--documents N",
// "--rounds N"), each left as it is when not given.
inline void ReadCountAndRounds(int argc, char** argv, const char* count_option, std::uint64_t& count,
                               int& rounds)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], count_option) == 0)
            count = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
    }
}

inline void ReadDocumentsAndRounds(int argc, char** argv, std::size_t& documents, int& rounds)
{
    ReadCountAndRounds(argc, argv, "--documents", documents, rounds);
}

} // namespace vc::bench
