#pragma once
// The database as the object model's source of signer and member records:
// every name the object model looks up comes from outside data (an audit's
// author, a share-list member, a signature's signer), so an unknown name
// gives null and a log line, never the end of the process.
#include "engine/objects/users/vellumcrest_user_source.h"

#include <memory>
#include <string>

class vellumcrest_database;

class vellumcrest_database_user_source final : public vellumcrest_user_source
{
public:
    explicit vellumcrest_database_user_source(vellumcrest_database& database) : database_(database) {}

    std::unique_ptr<vellumcrest_user> fetch_user(const std::string& name) const override;

private:
    vellumcrest_database& database_;
};
