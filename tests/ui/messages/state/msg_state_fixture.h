#pragma once
// The messages state on the shell harness's fake engine in an offline
// session, with stand-in message windows, and what each store wrote.
#include "support/shell/shell_harness.h"
#include "support/ui/front_end_objects.h"
#include "ui/messages/state/msg_frame_window.h"
#include "ui/messages/state/msg_state.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vc::test::msg_state_fixture {

// A compose or view window with the content given.
class FakeMessageWindow : public MsgFrameWindow
{
public:
    FakeMessageWindow(int frame_number, bool compose, std::string subject = "", std::string text = "")
        : frame_number_(frame_number), compose_(compose), subject_(std::move(subject)), text_(std::move(text))
    {}

    int GetFrameNumber() const override { return frame_number_; }
    bool IsComposeFrame() const override { return compose_; }
    bool HasContent() const override { return compose_ && (!subject_.empty() || !text_.empty()); }
    void GetComposeMsgInfo(ComposeMsgInfo& info) const override
    {
        info.Set(ComposeMsgInfo::kReply, subject_, 100 + frame_number_, true, {"bob"}, text_, {7});
    }

private:
    int frame_number_;
    bool compose_;
    std::string subject_;
    std::string text_;
};

struct MsgStateBench
{
    MsgStateBench()
    {
        EXPECT_TRUE(harness.StartOffline());
        state.SetSessionInfo({harness.engine, harness.waits});
        // Each store keeps what it wrote.
        harness.engine.script.store_local_state = [this](vellumcrest_serialized_object& stored,
                                                         ConstructorInputStream*, bool&) {
            written.push_back(write_front_end_object(stored));
            return store_succeeds;
        };
    }

    int Stores() const { return static_cast<int>(written.size()); }
    // The event loop's next turn, as far as the state's asked-for store goes.
    static void Turn() { QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall); }

    ShellHarness harness;
    CMsgState state;
    bool store_succeeds = true;
    std::vector<std::vector<std::uint8_t>> written;
};

// A saved compose record of the kind.
inline std::unique_ptr<ComposeMsgInfo> SavedRecord(std::int32_t kind, const std::string& subject)
{
    auto record = std::make_unique<ComposeMsgInfo>();
    record->Set(kind, subject, kind == ComposeMsgInfo::kNew ? 0 : 55, false, {"carol", "dave"}, "Draft text",
                kind == ComposeMsgInfo::kReply ? ObjectIdList{3, 55} : ObjectIdList{});
    return record;
}

} // namespace vc::test::msg_state_fixture
