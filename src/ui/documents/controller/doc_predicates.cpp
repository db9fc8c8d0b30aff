// Whether one document may take a command, and the selection filters that
// pick the documents a command applies to.
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Entries must be lower case, because IsTextDocument lowers the extension before it searches. The
// count must match the list: a larger one would add empty entries, and those would match a
// document without an extension.
constexpr std::array<std::string_view, 17> kTextExtensions{"doc", "txt",  "rtf",  "htm",    "html",   "wps",
                                                           "cpp", "c",    "h",    "rc",     "vcproj", "cs",
                                                           "asp", "aspx", "asax", "config", "sql"};

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsCompleteAndIdle(const vellumcrest_object_info& info)
{
    return !info.get_is_synchronizing() && !info.get_is_uploading() &&
           info.get_last_complete_version_id() != 0;
}

// Asks the engine a permission question; a failed question grants nothing.
template <class Question> bool Granted(Question&& question)
{
    // Starts as false, and a failed call gives false whatever it wrote here.
    bool allowed = false;
    return question(allowed) && allowed;
}

} // namespace

// The result says whether the answer equals wanted, so passing false asks for documents that
// cannot be edited. When no transaction can start, a document is still editable if it is locked
// here and synchronized. The engine is asked last, only once the other tests have passed.
bool CDocInterface::CanEdit(const vellumcrest_object_info& info, bool wanted) const
{
    const auto id = static_cast<std::int64_t>(info.object_id);
    const bool editable =
        !info.get_has_incomplete_version() && !info.get_is_locked_remotely() &&
        !info.get_is_synchronizing() && !info.get_is_uploading() &&
        (CanStartTransaction(true) || (info.get_is_locked_locally() && !info.get_is_unsynchronized())) &&
        Granted([&](bool& allowed) { return ports_.engine.has_object_permissions_0x1c0(id, allowed); });
    return editable == wanted;
}

// Needs a local lock and no upload under way; as in CanEdit, the answer is compared with wanted.
bool CDocInterface::CanCheckIn(const vellumcrest_object_info& info, bool wanted) const
{
    const bool possible = IsOnlineStrict() && info.get_is_locked_locally() && !info.get_is_uploading();
    return possible == wanted;
}

bool CDocInterface::CanDownload(const vellumcrest_object_info& info, bool wanted) const
{
    const bool possible = IsOnlineStrict() && !info.get_is_synchronizing() && info.get_is_unsynchronized();
    return possible == wanted;
}

// Without a state object no working copy can be known, so that condition counts as met.
bool CDocInterface::CanRemoveLocalCopy(const vellumcrest_object_info& info, bool wanted) const
{
    const auto id = static_cast<std::int64_t>(info.object_id);
    // Some version data is held here, and no working copy stands on it. The
    // size still to download leaves out a version another member is still
    // uploading, so it says nothing about what is held: the share held does.
    const bool possible = !info.get_is_synchronizing() && info.transfer_fraction > 0.0 &&
                          !info.get_is_uploading() && (state_ == nullptr || !state_->HasWork(id));
    return possible == wanted;
}

// A document already locked here passes even when no transaction can start, but the engine must
// still grant the lock.
bool CDocInterface::CanCheckOut(const vellumcrest_object_info& info) const
{
    const auto id = static_cast<std::int64_t>(info.object_id);
    return !info.get_is_locked_remotely() && (CanStartTransaction(true) || info.get_is_locked_locally()) &&
           Granted([&](bool& allowed) { return ports_.engine.can_lock_object(id, allowed); });
}

// Not const because the hidden flag may have to be fetched, and a failed fetch changes the
// filters.
bool CDocInterface::CanDelete(const vellumcrest_object_info& info)
{
    const auto id = static_cast<std::int64_t>(info.object_id);
    if (info.get_is_locked_remotely() && GetPrivateDataHiddenFlag(&info, id) &&
        !Granted([&](bool& allowed) { return ports_.engine.can_delete_object(id, allowed); }))
        return false;
    return IsOnlineStrict();
}

// Applies the tests that MoveDocuments makes for each document, apart from the one for viewing:
// there the user is offered removal from disk instead of a refusal.
bool CDocInterface::CanMove(const vellumcrest_object_info& info) const
{
    const auto id = static_cast<std::int64_t>(info.object_id);
    return !info.get_is_locked_remotely() && CanStartTransaction(true) &&
           Granted([&](bool& allowed) { return ports_.engine.can_modify_object_metadata(id, allowed); }) &&
           !IsOpenForEditing(id);
}

// Needs a work record, a complete version and no transfer under way. The info must have been
// fetched with its header, or the answer is false.
bool CDocInterface::IsTextDocument(const vellumcrest_object_info& info) const
{
    const auto id = static_cast<std::int64_t>(info.object_id);
    if (state_ == nullptr || !state_->HasWork(id) || !IsCompleteAndIdle(info))
        return false;
    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
    if (header == nullptr)
        return false;
    const std::string extension = AsciiLower(header->GetExtension());
    return std::find(kTextExtensions.begin(), kTextExtensions.end(), extension) != kTextExtensions.end();
}

// --- selection filters ---

namespace {

// Shared loop of the filters below: it keeps the ids whose test result equals wanted, in their
// given order. A document that cannot be fetched appears in neither the wanted nor the unwanted
// set. With first_only it stops at the first match, which is enough to learn whether there is one.
template <class Test>
void SelectDocuments(CDocInterface& controller, const CDocInterface::Ids& in, CDocInterface::Ids& out,
                     bool wanted, bool first_only, std::uint32_t mask, Test&& test)
{
    // in and out must be different lists, or this would empty the input before it is read.
    out.clear();
    for (const std::int64_t id : in) {
        vellumcrest_object_info info;
        if (!controller.FetchObjectInfo(info, false, id, mask))
            continue;
        if (test(info) != wanted)
            continue;
        out.push_back(id);
        if (first_only)
            return;
    }
}

constexpr std::uint32_t kLockAndSummary =
    vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary;
constexpr std::uint32_t kSummary = vellumcrest_object_info::kVersionSummary;

} // namespace

void CDocInterface::SelectCheckInDocuments(const Ids& in, Ids& out, bool wanted, bool first_only)
{
    // The predicate is asked with true and SelectDocuments alone applies wanted. Passing wanted to
    // both would reverse the answer twice, so wanted = false would again pick the documents that
    // can be checked in.
    SelectDocuments(*this, in, out, wanted, first_only, kLockAndSummary,
                    [this](const vellumcrest_object_info& info) { return CanCheckIn(info, true); });
}

void CDocInterface::SelectCompleteDocuments(const Ids& in, Ids& out, bool wanted, bool first_only)
{
    SelectDocuments(*this, in, out, wanted, first_only, kSummary, IsCompleteAndIdle);
}

void CDocInterface::SelectDownloadDocuments(const Ids& in, Ids& out, bool wanted, bool first_only)
{
    SelectDocuments(*this, in, out, wanted, first_only, kSummary,
                    [this](const vellumcrest_object_info& info) { return CanDownload(info, true); });
}

void CDocInterface::SelectRemoveLocalCopyDocuments(const Ids& in, Ids& out, bool wanted, bool first_only)
{
    // The summary is enough here, because whether a working copy exists comes from state_ and not
    // from the fetched info.
    SelectDocuments(*this, in, out, wanted, first_only, kSummary,
                    [this](const vellumcrest_object_info& info) { return CanRemoveLocalCopy(info, true); });
}
