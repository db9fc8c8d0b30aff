// The enabling of the document commands for the current selection: the
// session, the office policy, the selection's size and the selected
// documents' enable words, one rule per code.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/controller/doc_command.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/security/office_options.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kAllDocumentsFilter = 102;
// Unlike the other ids here, this one is not used to count documents. The Search rule compares it
// with the current filter and looks it up among the filters the user has hidden.
constexpr std::uint32_t kSearchFilter = 103;
constexpr std::uint32_t kLockedByMeFilter = 105;
constexpr std::uint32_t kDeletedFilter = 108;
constexpr std::uint32_t kDownloadFilter = 109;
constexpr std::uint32_t kTrulyUnreadFilter = 111;

// Lets the policy rules be read before the office options are loaded: until then a
// default-constructed COfficeOptions decides. The static object lives on after the call, so the
// returned reference stays good.
const COfficeOptions& PolicyOrDefaults(const COfficeOptions* loaded)
{
    static const COfficeOptions defaults;
    return loaded != nullptr ? *loaded : defaults;
}

} // namespace

// Null when no function for the tree was supplied or when that function returns null. Callers must
// be ready for both.
vc::shell::CHostTreeView* CDocInterface::FilterTree() const
{
    return ports_.filter_tree ? ports_.filter_tree() : nullptr;
}

// Without strict, the frame's state and the shutdown flag decide, which is what the menu rules
// use. With strict, the engine must also be ready and online, which is what the commands ask
// before they start work. With the frame Online but the engine not yet ready, the loose form gives
// true and the strict one false.
bool CDocInterface::CanStartTransaction(bool strict) const
{
    if (ports_.central.IsShuttingDown())
        return false;
    if (ports_.frame.GetSessionState() != vc::shell::FrameSessionState::Online)
        return false;
    return !strict || (ports_.engine.is_session_ready() && ports_.engine.is_online());
}

bool CDocInterface::IsOnlineStrict() const
{
    return CanStartTransaction(true);
}

// Not the opposite of IsOnlineStrict: while the frame and the engine disagree, or the engine is
// not ready, both are false. Code that needs one of the two states must ask for that state and not
// negate the other.
bool CDocInterface::IsOfflineStrict() const
{
    return ports_.frame.GetSessionState() == vc::shell::FrameSessionState::Offline &&
           ports_.engine.is_session_ready() && ports_.engine.is_offline();
}

// With check_focus, a folder that is selected but lacks the focus does not count, so the selected
// rows decide instead.
bool CDocInterface::IsDocumentTreeSelection(bool check_focus) const
{
    const vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return false;
    return (!check_focus || tree->HasFocus()) && tree->IsFolderSelected();
}

// Null when no word was stored for the id. The pointer is borrowed from the map, so read it at
// once and do not keep it while words are being stored.
const std::uint64_t* CDocInterface::FindEnableWord(std::int64_t id) const
{
    return enable_words_.PLookup(id);
}

// With all, every document must have the command's bit; without it, one is enough. For two
// documents of which only the first has the bit, all gives false at the second and any gives true
// at the first. An empty selection gives false in both forms.
bool CDocInterface::IsCommandEnabledForSelection(const Ids& ids, int code, bool all) const
{
    if (ids.empty())
        return false;
    // The one is made 64 bits wide before the shift, to match the words.
    const std::uint64_t bit = std::uint64_t{1} << CommandToShiftCount(code);
    for (const std::int64_t id : ids) {
        const std::uint64_t* word = FindEnableWord(id);
        // A document without a word is a programming error and not a disabled command: the words
        // must be computed before the selection is judged.
        if (word == nullptr)
            VC_FATAL("CDocInterface::IsCommandEnabled");
        const bool has_bit = (*word & bit) != 0;
        if (all && !has_bit)
            return false;
        if (!all && has_bit)
            return true;
    }
    // The loop ran out without a decision: with all, no document lacked the bit, so true; without
    // it, none had the bit, so false.
    return all;
}

bool CDocInterface::IsCommandEnabledForDocument(std::int64_t id, int code) const
{
    const std::uint64_t* word = FindEnableWord(id);
    if (word == nullptr)
        VC_FATAL("CDocInterface::IsCommandEnabled");
    return (*word & (std::uint64_t{1} << CommandToShiftCount(code))) != 0;
}

// The gates come in a fixed order: a running transaction turns off everything but SelectAll, then
// the session must be online and not shutting down, or offline, and only then is the code checked
// and its rule applied. An unknown code therefore ends in VC_FATAL only once the first gates are
// passed.
bool CDocInterface::IsCommandEnabled(int code)
{
    if (ports_.frame.IsTransactionRunning() && code != static_cast<int>(DocCommand::SelectAll))
        return false;
    const vc::shell::FrameSessionState session = ports_.frame.GetSessionState();
    const bool online = session == vc::shell::FrameSessionState::Online && !ports_.central.IsShuttingDown();
    if (!online && session != vc::shell::FrameSessionState::Offline)
        return false;

    // The selection's ids are collected once, and only for a rule that reads
    // the words: with every row selected they are the whole list.
    const DocumentPaneView& view = View();
    // A negative count becomes 0 before the cast, which would otherwise turn -1 into a huge
    // number.
    const auto count = static_cast<std::size_t>(std::max(view.SelectedCount(), 0));
    Ids selection;
    bool collected = false;
    const auto selected = [&]() -> const Ids& {
        if (!collected) {
            view.GetSelectedObjectIDs(selection);
            collected = true;
        }
        return selection;
    };

    if (code < kFirstDocCommand || code > kLastDocCommand)
        VC_FATAL_TEXT("CDocInterface::IsCommandEnabled", "illegal/unknown command");

    const vc::shell::CHostTreeView* tree = FilterTree();
    // A missing tree counts as an empty filter, so the commands on whole filters are then off.
    const auto filter_non_empty = [tree](std::uint32_t filter) {
        return tree != nullptr && tree->GetNumObjIDsInFilter(filter) > 0;
    };
    // Folder focus, or rows selected of which one at least has the bit.
    const auto folder_or_any = [&] {
        // Folder focus settles the rule first, without collecting ids or reading words, so it
        // holds even when no row is selected.
        return IsDocumentTreeSelection(true) ||
               (count > 0 && IsCommandEnabledForSelection(selected(), code, false));
    };
    // With exactly one row, all and any mean the same. The pane must be active as well, and folder
    // focus does not help here.
    const auto single_with_bit = [&] {
        return active_ && count == 1 && IsCommandEnabledForSelection(selected(), code, true);
    };
    const COfficeOptions& policy = PolicyOrDefaults(ports_.central.GetLoadedOfficeOptions());

    // There is no default: each case returns, and a code in range without a case falls through to
    // the VC_FATAL at the end. A new command needs a case here.
    switch (static_cast<DocCommand>(code)) {
    case DocCommand::NewOther:
    case DocCommand::NewFolder:
    case DocCommand::Import:
    case DocCommand::ImportDirectory:
    case DocCommand::DetectNewWorkFiles:
        return CanStartTransaction(false);
    case DocCommand::WorkWithLatest:
    case DocCommand::ClearWorkFiles:
    case DocCommand::Sharing:
    case DocCommand::RemoveLocalCopy:
    case DocCommand::Flag:
        // No session test here, so these commands also work offline.
        return active_ && folder_or_any();
    case DocCommand::ClearAllWorkFiles:
    case DocCommand::ExploreWorkFolder:
        return true;
    case DocCommand::Edit:
    case DocCommand::Versions:
    case DocCommand::Audit:
    case DocCommand::Notes:
    case DocCommand::Tasks:
    case DocCommand::View:
    case DocCommand::EditWith:
    case DocCommand::ViewWith:
    case DocCommand::LockInformation:
    case DocCommand::CompareChanges:
        return single_with_bit();
    case DocCommand::Properties:
        // Reads no enable word, so it holds for any single selected row.
        return active_ && count == 1;
    case DocCommand::MarkAllAsRead:
        return CanStartTransaction(false) && filter_non_empty(kTrulyUnreadFilter);
    case DocCommand::MarkAsRead:
    case DocCommand::Download:
    case DocCommand::CheckOut:
    case DocCommand::CheckIn:
    case DocCommand::UndoCheckOut:
    case DocCommand::OverrideCheckOut:
    case DocCommand::Delete:
    case DocCommand::Move:
    case DocCommand::Copy:
        // The online test is made again here because folder focus enables the command without
        // looking at the words.
        return active_ && CanStartTransaction(false) && folder_or_any();
    case DocCommand::Export:
        return policy.AllowExport && active_ && folder_or_any();
    case DocCommand::ExportToOffice:
        return policy.AllowExportToOffice && active_ && folder_or_any();
    case DocCommand::ExportAllToOffice:
        // Works on a whole filter and not on the selection, so the pane need not be active.
        return policy.AllowExportToOffice && filter_non_empty(kAllDocumentsFilter);
    case DocCommand::Archive:
        return policy.AllowArchive && active_ && folder_or_any();
    case DocCommand::DownloadAll:
        return CanStartTransaction(false) && filter_non_empty(kDownloadFilter);
    case DocCommand::SendEmailNotification:
        return policy.AllowEmailNotification && active_ && folder_or_any();
    case DocCommand::CheckInAll:
    case DocCommand::UndoCheckOutAll:
        return CanStartTransaction(false) && filter_non_empty(kLockedByMeFilter);
    case DocCommand::EmptyDeletedFilter:
        return CanStartTransaction(false) && filter_non_empty(kDeletedFilter);
    // Every selected row must have the bit: one document that is not deleted turns the command off
    // for the whole selection. Folder focus does not enable it.
    case DocCommand::RestoreDeletedDocument:
        return CanStartTransaction(false) && active_ && count > 0 &&
               IsCommandEnabledForSelection(selected(), code, true);
    case DocCommand::SelectAll:
        return active_;
    case DocCommand::Email:
        return policy.AllowEmail && active_ && folder_or_any();
    case DocCommand::JumpToFolder:
        // A missing tree counts as no folder selected.
        return active_ && (tree == nullptr || !tree->IsFolderSelected()) && count == 1;
    case DocCommand::Search:
        // Off when the user has hidden the search filter, or when it is already shown in the
        // active pane. With the pane inactive it stays on.
        return !ports_.central.GetUserOptions().IsFilterHidden(static_cast<std::int32_t>(kSearchFilter)) &&
               !(current_filter_ == kSearchFilter && active_);
    }
    VC_FATAL_TEXT("CDocInterface::IsCommandEnabled", "illegal/unknown command");
}
