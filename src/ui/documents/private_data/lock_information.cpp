// Lock information: who holds the selected document's lock and since when;
// for the user's own lock, whether this computer holds it.
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/private_data/private_data_texts.h"

namespace {

namespace lock_texts = vc::documents::private_data;

} // namespace

void CDocInterface::ShowLockInformation()
{
    if (IsLockedOut())
        return;
    // An id of 0 is taken as no document, and the command ends without a message.
    const std::int64_t id = View().GetSelectedRowUserData();
    if (id == 0)
        return;
    vellumcrest_object_info info;
    // A failed read and a document that is not locked both end silently, so the texts below are
    // built only for a lock.
    if (!FetchObjectInfo(info, false, id, vellumcrest_object_info::kLock) || !info.is_locked)
        return;
    // asprintf reads %s as UTF-8, hence the conversion; the named byte arrays keep the pointers
    // valid during the calls.
    const QByteArray holder = QString::fromStdString(info.lock_user_name).toUtf8();
    const QByteArray locked_at = QByteArray::fromStdString(LongDateTimeFormat(info.lock_time));
    QString text;
    if (QString::fromStdString(info.lock_user_name) != GetCurrentUserName()) {
        text = QString::asprintf(lock_texts::kLockedByOther, holder.constData(), locked_at.constData());
    } else {
        // Only the user's own lock tells the place: kLockedByMe takes holder, place and time in
        // that order, kLockedByOther just holder and time.
        const char* where = info.is_locked_locally ? lock_texts::kLockedHere : lock_texts::kLockedElsewhere;
        text = QString::asprintf(lock_texts::kLockedByMe, holder.constData(), where, locked_at.constData());
    }
    ports_.prompter.Prompt(ports_.dialog_parent, text, QString::fromLatin1(lock_texts::kLockCaption),
                           PromptIcon::Information, PromptButtons::Ok);
}
