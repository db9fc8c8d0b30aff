#pragma once
// What one request's changes tell each member, in the order of the objects'
// new timestamps (the caller adds them in the order they were stored): a
// client refuses an object older than one it has already merged, so no
// notice may follow one of a newer object. Objects of one kind in a row
// share a notice: changes as they were sent (62), or whole objects to a
// member they are new to (59).
#include "engine/protocol/messages/vellumcrest_messages_objects.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_object;

namespace vc::office {

class member_notices
{
public:
    using sender = std::function<void(msg& notice, const std::vector<std::string>& only)>;

    explicit member_notices(std::string acting_user);

    void add_change(const std::string& member, std::unique_ptr<vellumcrest_object> change);
    void add_whole(const std::string& member, std::unique_ptr<vellumcrest_object> object);

    // Hands each notice to send with the one member it goes to; a member's
    // notices go in the order their objects were added.
    void send(const sender& send);

private:
    struct run
    {
        bool whole = false;
        std::vector<std::unique_ptr<vellumcrest_object>> objects;
    };

    void add(const std::string& member, bool whole, std::unique_ptr<vellumcrest_object> object);

    std::string acting_user_;
    std::map<std::string, std::vector<run>> runs_;
};

} // namespace vc::office
