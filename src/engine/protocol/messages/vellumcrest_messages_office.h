#pragma once
// The messages that replace the office data and the share groups: the
// current user's signed record with the hash of the one it replaces, and the
// server's notice of a record replaced by someone else.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/protocol/messages/vellumcrest_messages_user_layouts.h"

class msg_cr_set_office_data : public msg_field_table<msg_cr_set_office_data, 84, msg>
{
public:
    vellumcrest_office_data office_data;
    ClearBuffer office_data_hash; // of the stored office data being replaced

    auto fields() { return std::tie(office_data, office_data_hash); }
};
using msg_sr_set_office_data = msg_sr_common_only<85>;
using msg_sn_set_office_data = msg_sn_record<86, vellumcrest_office_data>;

class msg_cr_set_share_groups : public msg_field_table<msg_cr_set_share_groups, 46, msg>
{
public:
    vellumcrest_share_groups share_groups;
    ClearBuffer share_groups_hash; // of the stored share groups being replaced

    auto fields() { return std::tie(share_groups, share_groups_hash); }
};
using msg_sr_set_share_groups = msg_sr_common_only<47>;
using msg_sn_set_share_groups = msg_sn_record<48, vellumcrest_share_groups>;
