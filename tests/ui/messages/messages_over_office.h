#pragma once
// The messages area between running clients over the real engines and the
// stand-in office: one Person a user, whose window has the program's
// messages area and controller over a real filter tree, and who sends
// messages straight through the engine.
#include "support/shell/fake_dialogs.h"
#include "support/ui/scripted_prompter.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/controller/msg_interface_area.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/window/msg_main_frame.h"
#include "ui/shell/filter_tree/filter_tree_fixture.h"
#include "ui/shell/frame/frame_over_office.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vc::test {

class MessagesOverOffice : public FrameOverOffice
{
protected:
    struct Person
    {
        // pane: the messages pane the controller writes; none: no pane.
        Person(MessagesOverOffice& test, const std::string& user, std::function<MessagePaneView*()> pane = {})
            : window(test, test.ProgramEngine(), user, &area),
              user_name(user), controller{{window.client,
                                           window.central,
                                           window.frame,
                                           window.harness.prompter,
                                           window.harness.waits,
                                           window.harness.clock,
                                           [this] { return &tree; },
                                           std::move(pane),
                                           nullptr,
                                           {},
                                           {}}}
        {
            tree.Initialize();
            tree.AddAllFilters();
            tree.UpdateFilters();
            area.Attach(&controller);
        }
        ~Person() { area.Attach(nullptr); }
        Person(const Person&) = delete;
        Person& operator=(const Person&) = delete;

        // Compose, reply and view windows open as in the program, signing
        // keys on demand through the dialogs given.
        void OpenWindowsWith(vc::shell::SecurityDialogs& signing)
        {
            services.emplace(ComposeServices{window.harness.prompter,
                                             signing,
                                             [] { return -1; },
                                             [] { return true; },
                                             [] { return false; },
                                             {}});
            controller.SetComposeFrameFactory(MakeMsgMainFrameFactory(*services));
        }

        // Logged in, and the "Online" status sent at login answered.
        bool LogIn()
        {
            window.dialogs.connect_answers = {kIdOk};
            window.session.OnConnect();
            return window.HandleUntil(17);
        }
        bool LogOut()
        {
            window.session.Disconnect(false);
            const bool ended = window.HandleUntil(3);
            window.engine.client.wait_for_event_thread();
            return ended;
        }
        // Runs the queued requests to their answers.
        bool PumpUntilIdle()
        {
            vc::shell::ActionPump& pump = window.central.Pump();
            if (pump.Queue().IsEmpty() && pump.Queue().CurrentAction() == nullptr)
                return true;
            return window.HandleUntil([&pump](std::int32_t) {
                return pump.Queue().IsEmpty() && pump.Queue().CurrentAction() == nullptr;
            });
        }
        // Handles what comes until the message is in the filter (or not).
        bool WaitInFilter(std::int64_t id, std::uint32_t filter, bool in = true)
        {
            if (tree.IsObjIDInFilter(id, filter) == in)
                return true;
            return window.HandleUntil(
                [this, id, filter, in](std::int32_t) { return tree.IsObjIDInFilter(id, filter) == in; });
        }
        std::vector<std::uint32_t> FiltersOf(std::int64_t id) const
        {
            std::vector<std::uint32_t> filters = tree.FiltersOfObject(id);
            std::sort(filters.begin(), filters.end());
            return filters;
        }
        std::vector<std::int64_t> InFilter(std::uint32_t filter) const
        {
            std::vector<std::int64_t> ids;
            tree.GetObjIDsInFilter(filter, ids, false);
            return ids;
        }
        // The message of the filter whose subject is the text; 0 when none.
        std::int64_t FindInFilter(std::uint32_t filter, const std::string& subject)
        {
            for (const std::int64_t id : InFilter(filter)) {
                vellumcrest_object_info info;
                if (!window.client.get_object_info(id, vellumcrest_object_info::kHeaderObject, info))
                    continue;
                const auto* header = dynamic_cast<const VellumcrestMessage*>(info.header_object.get());
                if (header != nullptr && header->Subject.view() == subject)
                    return id;
            }
            return 0;
        }
        // A message's header and text as this user's engine holds them.
        struct MessageRead
        {
            vellumcrest_object_info info;
            // Null when the engine could not give them.
            const VellumcrestMessage* header = nullptr;
            const VellumcrestMessageMetadata* text = nullptr;
        };
        void ReadMessage(std::int64_t id, MessageRead& read)
        {
            if (!window.client.get_object_info(
                    id, vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject,
                    read.info))
                return;
            read.header = dynamic_cast<const VellumcrestMessage*>(read.info.header_object.get());
            read.text = dynamic_cast<const VellumcrestMessageMetadata*>(read.info.metadata_object.get());
        }
        // Handles what comes until the filter holds a message with the
        // subject; its id, or 0 when none came.
        std::int64_t WaitForSubject(std::uint32_t filter, const std::string& subject)
        {
            std::int64_t found = 0;
            window.HandleUntil([this, filter, &subject, &found](std::int32_t) {
                found = FindInFilter(filter, subject);
                return found != 0;
            });
            return found;
        }
        // The compose or view window open now, or null.
        CMsgMainFrame* OpenWindow() const
        {
            CMsgMainFrame* found = nullptr;
            if (controller.HasStateObject())
                controller.GetStateObject().ForEachFrame(
                    [&found](MsgFrameWindow* frame) { found = dynamic_cast<CMsgMainFrame*>(frame); });
            return found;
        }

        // A message this user's engine creates for the recipient, with a
        // receipt request when asked; its id, or 0 when the office did not
        // take it. The creation's answer, with its parked data, is taken
        // straight from the engine: the window is not handed it.
        std::int64_t SendMessage(const std::string& to, const std::string& subject,
                                 const std::string& text = "The totals are final.", bool receipt = false)
        {
            return SendMessageClaiming(user_name, {to}, {to}, subject, text, receipt);
        }
        // What a modified client can create: a header that names any sender
        // and any recipients, shared with the readers whatever it names.
        std::int64_t SendMessageClaiming(const std::string& sender,
                                         const std::vector<std::string>& recipients,
                                         const std::vector<std::string>& readers, const std::string& subject,
                                         const std::string& text = "The totals are final.",
                                         bool receipt = false)
        {
            VellumcrestMessage header;
            header.Subject = subject;
            header.Sender = sender;
            for (const std::string& recipient : recipients)
                header.Recipients.emplace_back(recipient);
            VellumcrestMessageMetadata body;
            body.Text = text;
            body.ReceiptRequested = receipt;
            share_entries shares{{user_name, 4095}};
            for (const std::string& reader : readers)
                shares.emplace_back(reader, 1);
            vellumcrest_client::create_parameters parameters(1);
            auto& p = parameters[0];
            p.user_directory_timestamp = kOfficeKeyTimestamp;
            p.object_kind = CMsgInterface::kMessageKind;
            p.header = &header;
            p.metadata = &body;
            p.unique_id.reset();
            p.share_list = make_share_list(shares);
            std::int32_t id = -1;
            if (!window.engine.client.enqueue_create_objects(parameters, id))
                return 0;
            const auto created = wait_request_event(window.engine, 0x11, id);
            window.handled = window.engine.target.events().size();
            return created && created->object_ids.size() == 1 ? created->object_ids[0] : 0;
        }

        MsgInterfaceArea area;
        Window window;
        const std::string user_name;
        RecordingFilterTreeHost tree_host;
        FixedClientWindowProbe probe;
        RecordingMainWindow main_window;
        vc::shell::CHostTreeView tree{tree_host, probe, &main_window};
        std::optional<ComposeServices> services;
        CMsgInterface controller;
    };
};

} // namespace vc::test
