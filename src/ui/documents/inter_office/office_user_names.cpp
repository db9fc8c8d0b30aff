/*
 * Decides which user names of a received package mean something in this office and removes the
 * rest from share lists, notes and tasks. IsValidHere is the single test, and both cleaning
 * methods rest on it. The object keeps a reference to the user list, which must outlive it.
 */
#include "ui/documents/inter_office/office_user_names.h"

#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/documents/model/document_metadata.h"

#include <vector>

namespace {

// The flag changed is raised but not cleared here, so the caller starts it at false; it then tells
// whether the list needs to be stored back.
std::vector<std::string> ValidNamesOnly(const std::vector<std::string>& names, const OfficeUserNames& judge,
                                        bool& changed)
{
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        if (judge.IsValidHere(name))
            kept.push_back(name);
        else
            changed = true;
    }
    return kept;
}

} // namespace

OfficeUserNames::OfficeUserNames(const vellumcrest_user_info& users, std::int32_t key_expiry_months)
    : users_(users), key_expiry_months_(key_expiry_months)
{}

// A name passes if its user exists here, is enabled, and has a last key set that is set and a key
// that has not expired. Only the last key set is looked at, so an earlier one that is set does not
// help.
bool OfficeUserNames::IsValidHere(const std::string& name) const
{
    const vellumcrest_user* user = users_.lookup(name);
    if (user == nullptr || !user->is_enabled())
        return false;
    const auto& key_sets = user->get_key_sets();
    if (key_sets.empty() || key_sets.back() == nullptr || !key_sets.back()->is_set)
        return false;
    return !user->has_expired_key(key_expiry_months_);
}

bool OfficeUserNames::CleanShareList(vellumcrest_object_share_list& list) const
{
    // The kept entries go into a new list in their order: a package may
    // name many strangers, and deleting them one by one would move the rest
    // of the list each time. A well-formed list is sorted, so each kept
    // entry lands at the end.
    vellumcrest_object_share_list kept;
    // The new list takes over the old timestamp, since it replaces the old list as a whole.
    kept.set_share_list_timestamp(list.get_share_list_timestamp());
    bool removed = false;
    for (int i = 0; i < list.get_entry_count(); ++i) {
        const vellumcrest_object_share_list::entry& entry = list.get_entry(i);
        if (IsValidHere(entry.get_name()))
            kept.set_share(entry.get_name(), entry.get_permissions());
        else
            removed = true;
    }
    // With nothing removed the caller's list is left untouched.
    if (removed)
        list = std::move(kept);
    return removed;
}

void OfficeUserNames::CleanNotesAndTasks(VellumcrestDocumentMetadata& metadata,
                                         const std::string& editor) const
{
    // Runs from the last note to the first, so that removing one does not shift those still to be
    // visited; the tasks below do the same.
    for (int i = metadata.GetNoteCount(); i-- > 0;) {
        if (metadata.GetNote(i) == nullptr)
            continue;
        bool changed = false;
        const std::vector<std::string> kept = ValidNamesOnly(metadata.GetNoteRecipients(i), *this, changed);
        if (changed)
            metadata.SetNoteRecipients(i, kept);
        if (!IsValidHere(metadata.GetNoteAuthor(i)))
            metadata.RemoveNote(i, editor, false);
    }
    for (int i = metadata.GetTaskCount(); i-- > 0;) {
        if (metadata.GetTask(i) == nullptr)
            continue;
        bool changed = false;
        const std::vector<std::string> kept = ValidNamesOnly(metadata.GetTaskRecipients(i), *this, changed);
        if (changed)
            metadata.SetTaskRecipients(i, kept);
        std::string completed_by;
        const bool complete = metadata.GetTaskCompletedBy(i, completed_by);
        // Who completed a task counts only if it is complete; an open one is judged by its
        // assigner alone.
        if (!IsValidHere(metadata.GetTaskAssigner(i)) || (complete && !IsValidHere(completed_by)))
            metadata.RemoveTask(i, editor);
    }
}
