#pragma once
// A text slot of the tree/list library: no text, a text of its own (UTF-8),
// or the callback marker, meaning that the owner supplies the text whenever
// it is read. The marker is a tag, never a special pointer or string, so no
// text can be mistaken for it.
#include <string>
#include <utility>

class ListText
{
public:
    enum class Kind {
        kNone,
        kText,
        kCallback,
    };

    ListText() = default;
    static ListText None() { return ListText(); }
    static ListText Callback() { return ListText(Kind::kCallback, std::string()); }
    static ListText Of(std::string text) { return ListText(Kind::kText, std::move(text)); }

    Kind kind() const { return kind_; }
    bool IsNone() const { return kind_ == Kind::kNone; }
    bool IsText() const { return kind_ == Kind::kText; }
    bool IsCallback() const { return kind_ == Kind::kCallback; }
    // The text; empty for no text and for the callback marker.
    const std::string& str() const { return text_; }

    // The same value cut as a copy into a buffer of capacity bytes would cut
    // it (room kept for the terminator, never inside a UTF-8 sequence).
    ListText CutTo(int capacity) const;

    friend bool operator==(const ListText&, const ListText&) = default;

private:
    ListText(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_ = Kind::kNone;
    std::string text_;
};

// text cut to at most capacity - 1 bytes, ending on a whole UTF-8 character.
std::string CutListText(const std::string& text, int capacity);
