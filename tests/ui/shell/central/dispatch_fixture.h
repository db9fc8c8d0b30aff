/*
 * Lets a test play the server's side of the dispatch without a server. Record() makes a record,
 * InFlight() or Transfer() numbers it and gives it to the pump, and Respond() parks a payload on
 * the fake engine and hands its id to the central interface. A test therefore uses the same
 * request id for a record and its answer. Notify() takes the same way for notifications, which
 * belong to no request.
 */
#pragma once
// The central interface in an online session with the clock under the
// test's hand: records are put in flight or into the transfers directly,
// payloads are parked on the fake engine, and answers and notifications
// are handed to the dispatch with the session's stamp.
#include "central_fixture.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/central/session_stamp.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace vc::test {

using RequestData = vellumcrest_client_request_data;
using NotificationData = vellumcrest_client_notification_data;

class DispatchFixture : public CentralFixture
{
public:
    // The base class has already made the interface, and the clock is set before the session
    // starts so that the start runs on it too. A test that makes the interface anew has to set the
    // clock again. ASSERT_TRUE cannot be used in a constructor, so a failed start is reported but
    // does not end the test.
    DispatchFixture()
    {
        central->SetClock(harness.clock);
        EXPECT_TRUE(StartSession());
        harness.frame.login_checks_done = true;
    }

    vc::shell::ActionPump& pump() { return central->Pump(); }

    static std::unique_ptr<Action> Record(std::int32_t type, std::int64_t kind, std::uint32_t owner = 0,
                                          std::vector<std::int64_t> ids = {})
    {
        auto action = std::make_unique<Action>();
        action->type = type;
        action->object_kind = kind;
        action->owner_id = owner;
        action->object_ids = std::move(ids);
        return action;
    }
    Action& InFlight(std::unique_ptr<Action> record, std::uint32_t request_id)
    {
        record->request_id = request_id;
        // The reference is taken before the move, which passes on only the pointer, so it stays
        // valid for as long as the pump keeps the record.
        Action& kept = *record;
        pump().Queue().SetCurrentAction(std::move(record));
        return kept;
    }
    Action& Transfer(std::unique_ptr<Action> record, std::uint32_t request_id)
    {
        record->request_id = request_id;
        Action& kept = *record;
        // A second record under the same id replaces and destroys the first, and a reference
        // returned for that one is then dangling.
        pump().Transfers()[request_id] = std::move(record);
        return kept;
    }
    static std::unique_ptr<RequestData> Payload(std::vector<std::int64_t> ids = {})
    {
        auto data = std::make_unique<RequestData>();
        data->object_ids = std::move(ids);
        return data;
    }
    // The default stamp is read anew at each call, so it fits the session of that moment. Passing
    // another value plays an answer that belongs to a different session.
    void Respond(std::int32_t index, std::uint32_t request_id, std::unique_ptr<RequestData> data = nullptr,
                 std::uint32_t stamp = vc::shell::CurrentSessionStamp())
    {
        // Only a null pointer means no data. An empty payload, as Payload() makes it without ids,
        // is parked and gets an id like any other.
        const std::uint32_t data_id =
            data != nullptr ? static_cast<std::uint32_t>(harness.engine.ParkRequestData(std::move(data)))
                            : vc::shell::CentralInterface::kNoData;
        central->OnServerRequestResponse(index, request_id, data_id, stamp);
    }
    void Notify(std::int32_t index, std::unique_ptr<NotificationData> data)
    {
        const std::uint32_t data_id =
            data != nullptr ? static_cast<std::uint32_t>(harness.engine.ParkNotificationData(std::move(data)))
                            : vc::shell::CentralInterface::kNoData;
        // The request id is fixed at 0, and the stamp is the current one without a way to choose
        // another.
        central->OnServerNotification(index, 0, data_id, vc::shell::CurrentSessionStamp());
    }
    // An object the engine knows, of the kind.
    void KnowObject(std::int64_t id, std::uint32_t kind)
    {
        harness.engine.script.known_objects.insert(id);
        harness.engine.script.object_kinds[id] = kind;
    }
    // The pump messages the window has received so far.
    std::size_t PumpMessages()
    {
        // Lets messages still waiting in the event queue arrive before they are counted. The count
        // runs from the start of the fixture, so a test has to compare it before and after a step.
        QCoreApplication::processEvents();
        const auto& messages = harness.window.messages();
        return static_cast<std::size_t>(
            std::count_if(messages.begin(), messages.end(), [](const auto& message) {
                return message.number == vc::shell::ActionPump::kPumpActionsMessage;
            }));
    }
    std::vector<QString> PromptTexts() const
    {
        std::vector<QString> texts;
        for (const AskedPrompt& prompt : harness.prompter.asked())
            texts.push_back(prompt.text);
        return texts;
    }
};

} // namespace vc::test
