/*
 * Default constructor and destructor live here because the unique_ptr members delete types the
 * header only forward-declares.
 */
#include "ui/documents/ports/document_edit_dialog_params.h"

#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"

DocSecurityDlgParams::DocSecurityDlgParams() = default;
DocSecurityDlgParams::~DocSecurityDlgParams() = default;
