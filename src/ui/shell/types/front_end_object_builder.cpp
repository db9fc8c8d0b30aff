/*
 * Makes an empty object of a user interface class from its numeric class tag. Each class is
 * registered once with a small factory function, stored at a position computed from its tag; the
 * tag table decides which tags exist and which area may register them. The builder looks a tag up
 * in the table first, then fetches the factory and calls it. A tag that fails either step is
 * logged and thrown as a serialization exception, so the builder never answers null.
 */
#include "ui/shell/types/front_end_object_builder.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_document.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_documents.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_note.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_task.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/state/doc_state.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_version_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/state/msg_state.h"
#include "ui/security/office_options.h"
#include "ui/shell/options/user_options.h"

// The backup area.
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_metadata.h"
#include "ui/backup/jobs/backup_job_run_metadata.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/backup/state/backup_state.h"

// The chat area.
#include "ui/chat/model/vellumcrest_chat.h"
#include "ui/chat/state/chat_state.h"

// The users area.
#include "ui/users/export/export_share_group.h"
#include "ui/users/export/export_share_groups.h"
#include "ui/users/export/export_user.h"
#include "ui/users/export/export_users.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

using Factory = std::unique_ptr<vellumcrest_serialized_object> (*)();

class FrontEndRegistry
{
public:
    // Checks the class's own tag against the table before Slot uses it as an index, and the area
    // against the one the table names. Registering a tag twice keeps the later factory.
    template <class T> void Register(front_end_area area)
    {
        const std::optional<front_end_class_tag_entry> entry = find_front_end_class_tag(T::kClassTag);
        // A class of the wrong area or outside the table is the program's own mistake.
        if (!entry || entry->area != area)
            VC_FATAL_TEXT("FrontEndRegistry::Register", "class tag not owned by the registering area");
        // A lambda without captures converts to a plain function pointer, so the array holds one
        // pointer per class and no state.
        factories_[Slot(T::kClassTag)] = [] {
            return std::unique_ptr<vellumcrest_serialized_object>(new T());
        };
    }

    // Only for tags the table holds; callers check that first, since the array access has no
    // bounds check.
    Factory Find(std::uint32_t tag) const { return factories_[Slot(tag)]; }

private:
    // 0xFFFF takes slot 0 and the dense run follows: 0x10000 gives 1 and 0x1001A gives 27, the
    // last of the 28 slots. Another tag falls outside the array; 0xFFFE, for one, wraps round to
    // 0xFFFFFFFF.
    static std::size_t Slot(std::uint32_t tag) { return tag == 0xFFFF ? 0 : tag - 0x10000 + 1; }

    // The braces set every slot to null, which marks a class that is in the table but has not been
    // registered.
    std::array<Factory, std::size(kFrontEndClassTags)> factories_{};
};

// One line per area that has landed.
void RegisterFrontEndClasses(FrontEndRegistry& registry)
{
    // A new class needs its table entry as well as a line here; with the entry alone, the builder
    // refuses its tag as not available.
    registry.Register<COptions>(front_end_area::shell);
    registry.Register<VellumcrestDocument>(front_end_area::documents);
    registry.Register<VellumcrestDocumentMetadata>(front_end_area::documents);
    registry.Register<CNote>(front_end_area::documents);
    registry.Register<CTask>(front_end_area::documents);
    registry.Register<VellumcrestDocumentVersionMetadata>(front_end_area::documents);
    registry.Register<VellumcrestDocumentPrivateData>(front_end_area::documents);
    registry.Register<CDocState>(front_end_area::documents);
    registry.Register<VellumcrestMessage>(front_end_area::messages);
    registry.Register<VellumcrestMessageMetadata>(front_end_area::messages);
    registry.Register<VellumcrestMessageVersionMetadata>(front_end_area::messages);
    registry.Register<VellumcrestMessagePrivateData>(front_end_area::messages);
    registry.Register<CMsgState>(front_end_area::messages);
    registry.Register<COfficeOptions>(front_end_area::security);
    registry.Register<VellumcrestBackupJob>(front_end_area::backup);
    registry.Register<VellumcrestBackupJobMetadata>(front_end_area::backup);
    registry.Register<VellumcrestBackupJobRunMetadata>(front_end_area::backup);
    registry.Register<VellumcrestBackupJobRunReport>(front_end_area::backup);
    registry.Register<CBackupState>(front_end_area::backup);
    registry.Register<VellumcrestFileIterator>(front_end_area::backup);
    registry.Register<VellumcrestInterOfficeDocument>(front_end_area::inter_office);
    registry.Register<VellumcrestInterOfficeDocuments>(front_end_area::inter_office);
    registry.Register<VellumcrestExportUser>(front_end_area::users);
    registry.Register<VellumcrestExportUsers>(front_end_area::users);
    registry.Register<VellumcrestExportShareGroup>(front_end_area::users);
    registry.Register<VellumcrestExportShareGroups>(front_end_area::users);
    registry.Register<VellumcrestChat>(front_end_area::chat);
    registry.Register<CChatState>(front_end_area::chat);
}

const FrontEndRegistry& Registry()
{
    // Built on the first call. The language makes that safe when several threads arrive together,
    // and the registry is const afterwards, so lookups need no lock.
    static const FrontEndRegistry registry = [] {
        FrontEndRegistry made;
        RegisterFrontEndClasses(made);
        return made;
    }();
    return registry;
}

// Being noreturn matters to the builder, which goes on to use the entry and the factory without an
// else branch.
[[noreturn]] void Refuse(const std::string& reason)
{
    LogMessage(reason);
    throw vellumcrest_serialization_exception(reason);
}

std::string TagText(std::uint32_t tag)
{
    // Room enough for the longest text, "0x" with eight digits and the ending NUL, 11 characters.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(tag));
    return text;
}

} // namespace

bool IsFrontEndClassRegistered(std::uint32_t class_tag)
{
    // The order counts: the table lookup keeps an unknown tag from reaching Find, where it would
    // index outside the array.
    return find_front_end_class_tag(class_tag) && Registry().Find(class_tag) != nullptr;
}

// The caller owns the object. The two refusals differ in their text: 0x1001B is an unknown tag,
// while a table tag without a factory is named with its class.
std::unique_ptr<vellumcrest_serialized_object> VellumcrestFrontEndObjectBuilder(std::uint32_t class_tag)
{
    const std::optional<front_end_class_tag_entry> entry = find_front_end_class_tag(class_tag);
    if (!entry)
        Refuse("VellumcrestFrontEndObjectBuilder: unknown class tag " + TagText(class_tag));
    const Factory make = Registry().Find(class_tag);
    if (make == nullptr)
        Refuse("VellumcrestFrontEndObjectBuilder: class tag " + TagText(class_tag) + " (" +
               entry->class_name + ") is not available in this program");
    return make();
}
