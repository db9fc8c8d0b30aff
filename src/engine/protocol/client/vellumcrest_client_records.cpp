/*
 * Defines the payload records' constructors and destructors where vellumcrest_user is a complete
 * type, which destroying their unique_ptr member requires.
 */
#include "engine/protocol/client/vellumcrest_client_records.h"

#include "engine/objects/users/vellumcrest_user.h"

vellumcrest_client_request_data::vellumcrest_client_request_data() = default;
vellumcrest_client_request_data::~vellumcrest_client_request_data() = default;

vellumcrest_client_notification_data::vellumcrest_client_notification_data() = default;
vellumcrest_client_notification_data::~vellumcrest_client_notification_data() = default;
