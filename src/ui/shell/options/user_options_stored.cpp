// The stored part of COptions: items 1 to 51 in the one order both directions
// share. Changing this order changes every user's stored options.
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "ui/shell/options/user_options.h"

// The same calls serve both directions: each item is passed by reference, so writing takes its
// value and reading replaces it in place. The stream position alone tells the items apart, so an
// item added, removed or moved here shifts all that follow it. changed_ is neither stored nor
// altered.
void COptions::bufferize(vellumcrest_serializer& serializer)
{
    StoredItems& s = items_;
    serializer.bufferize(s.recent_documents);
    serializer.bufferize(s.new_document_folder);
    serializer.bufferize(s.idle_minutes);
    serializer.bufferize(s.carried_number);
    serializer.bufferize(s.delete_source_after_import);
    serializer.bufferize(s.document_double_click);
    serializer.bufferize(s.automatic_work_files);
    serializer.bufferize(s.automatic_download);
    serializer.bufferize(s.automatic_download_limit);
    serializer.bufferize(s.message_double_click);
    serializer.bufferize(s.reply_prefix);
    serializer.bufferize(s.forward_prefix);
    serializer.bufferize(s.quote_line_length);
    serializer.bufferize(s.idle_lockout);
    // The reference lets reading store into the array. Each flag is an item of its own, numbered
    // 15 plus its index: SecureDelete has index 5 and is item 20. Reordering WarningShowFlag or
    // changing kWarningShowFlagCount therefore changes the stored layout.
    for (bool& show : s.show_warning)
        serializer.bufferize(show);
    serializer.bufferize(s.show_check_in_options);
    serializer.bufferize(s.confirm_document_deletion);
    serializer.bufferize(s.trusted_types_only);
    serializer.bufferize(s.mark_read_in_preview);
    serializer.bufferize(s.prefix_reply_lines);
    serializer.bufferize(s.prefix_forward_lines);
    serializer.bufferize(s.confirm_message_deletion);
    serializer.bufferize(s.complete_recipient_names);
    serializer.bufferize(s.carried_flag);
    serializer.bufferize(s.new_document_balloons);
    serializer.bufferize(s.modified_document_balloons);
    serializer.bufferize(s.new_message_balloons);
    serializer.bufferize(s.user_online_balloons);
    serializer.bufferize(s.spell_check_messages);
    serializer.bufferize(s.show_filter_counts);
    serializer.bufferize(s.hidden_filters);
    serializer.bufferize(s.carried_texts);
    serializer.bufferize(s.trust_list);
    serializer.bufferize(s.upload_chunk_kb);
    serializer.bufferize(s.delta_candidate);
    serializer.bufferize(s.delta_window_kb);
    serializer.bufferize(s.delta_windows);
    serializer.bufferize(s.delta_key_size);
    serializer.bufferize(s.upload_memory_mb);
    serializer.bufferize(s.download_chunk_kb);
    serializer.bufferize(s.reconstruction_chunk_kb);
    serializer.bufferize(s.reconstruction_memory_mb);
    serializer.bufferize(s.new_chat_balloons);
    serializer.bufferize(s.spell_check_chat);

    // The stream carries no local values, so they are handled beside it. Writing an object for any
    // purpose also updates this machine's profile, and reading one replaces local_ with what the
    // profile holds, not with the sender's settings.
    if (serializer.is_writing())
        SaveLocalOptions();
    else
        LoadLocalOptions();
}
