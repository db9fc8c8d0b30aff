/*
 * Runs a real chat controller between a scripted engine, scripted dialogs and a recording
 * documents area, so that a test can raise chat events and read back their effects. A test fills
 * users and the scripts, calls StartChat, and then opens windows through Open or calls the
 * controller directly. The engine script builds a new snapshot from users whenever the local users
 * are asked for. A stored state is kept as bytes, and a later load reads the newest of them back.
 * Requests meant for the office stay in the pump's queue, where QueuedTypes and Queued look at
 * them.
 */
#pragma once
// The chat controller over the real central interface on the shell harness
// (fake engine, scripted prompter and dialogs), with real chat windows on the
// offscreen platform. alice is the user; the users snapshot holds keyed users
// whose presence, enabling and trust the test sets. What the state stores is
// kept and read back at the next start.
#include "../shell/central/central_fixture.h"
#include "support/key_session.h"
#include "support/test_users.h"
#include "support/ui/front_end_objects.h"
#include "ui/chat/controller/chat_interface.h"
#include "ui/chat/window/chat_frame.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/ports/chat_log_record.h"

#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test::chat_interface_fixture {

// The level decides the path of a new chat: with full trust the open request is queued straight
// away, while an untrusted user brings up key signing first.
inline constexpr std::int32_t kTrustFull = 3;
inline constexpr std::int32_t kTrustUntrusted = 1;

inline const vellumcrest_user& KeyedChatUserTemplate()
{
    // Both statics are made once for the whole test program, and Snapshot clones the result
    // instead of making keys for each user. The session is declared first, so it is destroyed
    // after the user made with it.
    static KeySession session;
    static std::unique_ptr<vellumcrest_user> keyed =
        make_user_with_keys(session.crypto, "template", kSeedPassphrase);
    return *keyed;
}

// The defaults describe a user who may join a chat, so a test changes just the property it is
// about, as in users["bob"].online = false.
struct ChatUserSpec
{
    bool online = true;
    bool enabled = true;
    bool keyed = true;
    std::int32_t trust = kTrustFull;
    std::string status = "Online";
};

// The share-list dialog as the user answers it: records what it was given,
// then runs the test's choice (unset: OK with the preselection).
class ScriptedChatAccounts : public FakeAccountDialogs
{
public:
    int ShareList(const QString& caption, const QString& prompt, vellumcrest_object_share_list& share_list,
                  vellumcrest_user_info&, const vellumcrest_share_groups&,
                  const std::vector<std::string>* selectable, int minimum, const QString& user_name) override
    {
        Record("ShareList");
        captions.push_back(caption + "|" + prompt);
        // This list, unlike captions, starts afresh on each call. It is filled before choose runs,
        // so it shows what the dialog was given even if choose then edits the share list.
        preselected.clear();
        std::string name;
        std::int32_t word = 0;
        // The loop has no step of its own because get_next_share moves index on; -1 marks the end,
        // also for an empty list.
        for (int index = share_list.get_first_share(); index != -1;) {
            share_list.get_next_share(index, name, word);
            preselected.push_back(name);
        }
        // A null pointer and an empty list are both recorded as empty, so a test cannot tell them
        // apart here.
        offered = selectable != nullptr ? *selectable : std::vector<std::string>{};
        minimum_count = minimum;
        current_user = user_name;
        if (choose)
            return choose(share_list);
        return vc::shell::kResultOk;
    }
    // Receives the live share list and may change it. Its return value becomes the dialog's
    // result, so a cancel is scripted by returning that code.
    std::function<int(vellumcrest_object_share_list&)> choose;
    std::vector<QString> captions;
    std::vector<std::string> preselected;
    std::vector<std::string> offered;
    int minimum_count = 0;
    QString current_user;
};

// Key signing on demand that makes the given number of signatures.
class ScriptedChatSecurity : public FakeSecurityDialogs
{
public:
    int KeySigningOnDemand(const vellumcrest_user_info& users, vellumcrest_object_share_list& share_list,
                           bool removal, vc::shell::KeySignatures& signatures, QWidget* parent) override
    {
        const int result =
            FakeSecurityDialogs::KeySigningOnDemand(users, share_list, removal, signatures, parent);
        // The signatures are added whatever the base class answered, even for a cancel, so a test
        // sets the number and the result independently.
        for (int i = 0; i < signatures_to_make; ++i)
            signatures.push_back(std::make_unique<vellumcrest_user_key_signature>());
        return result;
    }
    int signatures_to_make = 0;
};

// The documents area making chat logs: each answer in turn (true when none is left).
class ChatLogDocuments : public OrderedDocuments
{
public:
    using OrderedDocuments::OrderedDocuments;
    bool CreateChatLogDoc(const ChatLogRecord& record) override
    {
        // Recorded before the answer is looked up, so logs counts attempts, including those that
        // are then reported as failed.
        logs.push_back(record);
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<bool> answers;
    std::vector<ChatLogRecord> logs;
};

class ChatInterfaceFixture : public CentralFixture
{
public:
    // The scripts capture this and read users, stored and fail_stores when they are called, not
    // now. Tests may therefore change those members after construction, and the changes take
    // effect at the next call.
    ChatInterfaceFixture()
    {
        harness.frame.user_name = "alice";
        users["alice"] = {};
        harness.engine.script.local_users_info = [this] { return Snapshot(); };
        harness.engine.script.local_share_groups = [] {
            return std::make_unique<vellumcrest_share_groups>();
        };
        harness.engine.script.store_local_state = [this](vellumcrest_serialized_object& state,
                                                         ConstructorInputStream*, bool&) {
            // Each failure uses up one count and keeps nothing. With fail_stores at 1, the first
            // store fails and the second succeeds.
            if (fail_stores > 0) {
                --fail_stores;
                return false;
            }
            stored.push_back(write_front_end_object(state));
            return true;
        };
        harness.engine.script.load_local_state = [this](std::unique_ptr<vellumcrest_serialized_object>& state,
                                                        OutputStream*) {
            // With nothing stored the load still succeeds but leaves state empty, as on a first
            // start. Otherwise the newest entry is decoded into a new object.
            if (!stored.empty())
                state = read_front_end_object<CChatState>(stored.back());
            return true;
        };
    }
    ~ChatInterfaceFixture()
    {
        // A test may have stopped the controller itself, in which case the state object is gone
        // and there is nothing left to stop.
        if (chat.HasStateObject())
            chat.Stop();
        // Objects released with deleteLater wait for an event loop that a finished test no longer
        // runs. Sending the deferred deletes here destroys them while the fixture's members still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The engine scripts hold a pointer to this fixture, so a copy would go on using the
    // original's members.
    ChatInterfaceFixture(const ChatInterfaceFixture&) = delete;
    ChatInterfaceFixture& operator=(const ChatInterfaceFixture&) = delete;

    std::unique_ptr<vellumcrest_user_info> Snapshot() const
    {
        auto snapshot = std::make_unique<vellumcrest_user_info>();
        for (const auto& [name, spec] : users) {
            // A keyed user is a public clone of the shared template and still carries its name,
            // which is why the name is set again below. The unkeyed kind serves to test users
            // without keys.
            std::unique_ptr<vellumcrest_user> user =
                spec.keyed ? KeyedChatUserTemplate().clone_public() : make_user(name);
            user->set_username(name);
            user->set_full_name(name + " full");
            user->set_enabled(spec.enabled);
            user->online = spec.online;
            user->set_activity_text(spec.status);
            user->trust_path.level = spec.trust;
            snapshot->add(std::move(user));
        }
        return snapshot;
    }

    // An online session with the pump running and the controller started.
    bool StartChat() { return StartSession() && chat.Start(); }

    std::vector<std::int32_t> QueuedTypes() const
    {
        std::vector<std::int32_t> types;
        const auto& queue = central->Pump().Queue();
        for (std::size_t i = 0; i < queue.Count(); ++i)
            types.push_back(queue.At(i).type);
        return types;
    }
    const Action& Queued(std::size_t index) const { return central->Pump().Queue().At(index); }
    void ClearQueue() { central->Pump().Queue().RemoveAll(); }

    // A chat opened by the creator with alice and the others.
    CChatFrame* Open(std::int64_t chat_id, const QString& creator, const QStringList& participants)
    {
        // Calls the controller directly with the chat's id, skipping the dialogs and the open
        // request of StartNewChat. The result is null if no window was made, so callers assert on
        // it.
        chat.NewChat(chat_id, creator, participants, kTrustFull);
        return chat.FindFrame(chat_id);
    }

    // Decodes a new object from the bytes, so a test sees what a later session would read and not
    // the controller's live state. Null means that nothing has been stored yet.
    std::unique_ptr<CChatState> LastStored() const
    {
        return stored.empty() ? nullptr : read_front_end_object<CChatState>(stored.back());
    }

    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    std::map<std::string, ChatUserSpec> users;
    ScriptedChatAccounts accounts;
    ScriptedChatSecurity security;
    ChatLogDocuments log_documents{order};
    std::vector<std::vector<std::uint8_t>> stored;
    int fail_stores = 0;
    // Declared last because it is handed the dialogs and documents above, which must be built
    // before it. Members are destroyed in reverse order, so the controller also goes before them.
    CChatInterface chat{{harness.engine, *central, harness.frame, harness.prompter, accounts, security,
                         log_documents, harness.sounds, harness.clock, nullptr}};
};

} // namespace vc::test::chat_interface_fixture
