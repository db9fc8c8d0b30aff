#pragma once
// The recipient field of a compose window. With the user's name completion
// on, a typed start of a user name that exactly one eligible user of the
// window's snapshot has (usable keys, enabled; case-sensitive prefix) is
// completed, the added part selected so that typing on replaces it; ',' or
// ';' accepts a shown completion. Every change of the text tells the window
// (its trust indicator).
#include "ui/components/secure_input/no_key_log_edit.h"

#include <cstdint>
#include <functional>

class vellumcrest_user_info;

class CRecipientEdit : public CNoKeyLogEdit
{
public:
    struct Completion
    {
        // The window's snapshot; not owned, outlives the field.
        const vellumcrest_user_info* users = nullptr;
        std::function<bool()> enabled;
        std::function<std::int32_t()> key_expiry_months;
    };

    explicit CRecipientEdit(QWidget* parent = nullptr);
    ~CRecipientEdit() override;

    void SetCompletion(Completion completion) { completion_ = std::move(completion); }
    // Called after every change of the text.
    void SetChangeHandler(std::function<void()> on_change) { on_change_ = std::move(on_change); }
    bool IsCompletionShowing() const { return completion_showing_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Complete();

    Completion completion_;
    std::function<void()> on_change_;
    bool completion_showing_ = false;
};
