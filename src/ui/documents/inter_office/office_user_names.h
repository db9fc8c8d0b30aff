#pragma once
// Names that come from another office judged against this office's users: a
// name is valid here when this office has a user of that name who is
// enabled and whose newest key set is set and not expired under the
// office's policy. Everything a received package carries (share lists,
// notes, tasks) keeps only such names; the others would name strangers or
// users nobody can encrypt for.
#include <cstdint>
#include <string>

class VellumcrestDocumentMetadata;
class vellumcrest_object_share_list;
class vellumcrest_user_info;

class OfficeUserNames
{
public:
    // users must outlive this judge.
    OfficeUserNames(const vellumcrest_user_info& users, std::int32_t key_expiry_months);

    bool IsValidHere(const std::string& name) const;
    // Deletes every entry whose name is not valid here; true when any went.
    bool CleanShareList(vellumcrest_object_share_list& list) const;
    // From the last note and task to the first: recipients not valid here
    // go; a note whose author is not valid here goes while its replies stay
    // (they lose their parent); a task goes when its assigner, or for a
    // complete task the user who completed it, is not valid here. editor
    // is recorded as the one who removed them.
    void CleanNotesAndTasks(VellumcrestDocumentMetadata& metadata, const std::string& editor) const;

private:
    const vellumcrest_user_info& users_;
    std::int32_t key_expiry_months_;
};
