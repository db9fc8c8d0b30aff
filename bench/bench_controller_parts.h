#pragma once
// The parts every documents-controller benchmark builds around the shell's
// fakes: a work-file checker that is never shown, area views that stay on
// one filter, and the central interface's and the documents controller's
// ports over the fakes with the engine port the benchmark measures (the fake
// engine or a real client).
#include "ui/components/ports/clock.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/area_views.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <QString>

#include <cstdint>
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

// Fakes is the test bench's ShellHarness or the benchmarks' ShellFakes.
template <typename Fakes>
vc::shell::CentralInterfacePorts CentralPortsOver(vc::shell::EnginePort& engine, Fakes& fakes,
                                                  vc::shell::AreaViews& views,
                                                  vc::shell::DocumentSteps& steps)
{
    return {engine,
            fakes.frame,
            fakes.panes,
            views,
            fakes.folders,
            fakes.documents,
            fakes.messages,
            fakes.backup,
            fakes.users,
            fakes.chat,
            steps,
            fakes.prompter,
            fakes.waits,
            fakes.secure_deleter,
            fakes.mail,
            fakes.window.target(),
            QString(),
            QString(),
            {},
            {},
            {}};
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

} // namespace vc::bench
