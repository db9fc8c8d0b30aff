#pragma once
// The program's rich text field: the compose field and text of the message
// window, the compose field and log of the chat window, and the read-only
// text of the warning dialogs, the About box and the policy summary.
//
// Around QTextEdit it adds:
// - a text limit (1,048,576 characters unless the owner sets another) held
//   for typing, input methods, paste and ReplaceSel;
// - EN_CHANGE to the parent (WM_COMMAND, as the secure input fields send it)
//   after every change, and input methods told to keep nothing while editable;
// - web and mail links (http, https, mailto) shown as links without touching
//   the document. In a read-only control a left click on one asks the user
//   with the exact target and opens it only on Yes (OpenLinkAfterAsking), and
//   the parent hears EN_LINK; an editable control treats the click as any
//   other. Nothing but those three schemes ever opens: a path or a program
//   in someone's text is never started;
// - Ctrl+C copying in a read-only control;
// - spell checking as the user types, switched on by the owner: every change
//   clears the marks and restarts a one-second single-shot timer, after which
//   the unlisted words get a red zig-zag. The marks are extra selections, not
//   formats, so the document and its undo history never change;
// - a context menu with spelling suggestions, Cut, Copy and Paste, where
//   Paste (like every paste and drop) inserts plain text only, and at most
//   kMostShownLines lines and kMostShownCharacters characters of it, by the
//   rule for outside text (shown_outside_text.h);
// - RTF out (GetRtfText) and in (StreamInRtf) through the RTF reader/writer;
// - another user's or the office's text shown by the rule for outside text
//   (SetOutsideText, outside_text_views.h): when it is cut, Copy of all that
//   is shown takes the whole text.
#include "ui/components/rich_edit/rich_edit_words.h"
#include "ui/components/text/outside_text_views.h"

#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LinkOpener;
class OwMenu;
class Prompter;
class SpellChecker;

// The link notification the parent receives: WM_NOTIFY with the control id
// as the first word and EN_LINK as the second.
inline constexpr std::uint32_t kWmNotify = 0x004E;
inline constexpr std::uint32_t kEnLink = 0x070B;

// The context menu's commands and the toolbar strip of their images.
inline constexpr std::uint32_t kRichEditCut = 0xE123;
inline constexpr std::uint32_t kRichEditCopy = 0xE122;
inline constexpr std::uint32_t kRichEditPaste = 0xE125;
inline constexpr std::uint32_t kRichEditFirstSuggestion = 0xEF1F;
inline constexpr std::size_t kRichEditMaxSuggestions = 10;
inline constexpr int kRichEditToolbar = 10;

inline constexpr int kRichEditDefaultLimit = 0x100000;

// What Create takes of the window styles.
enum class RichEditStyle : unsigned {
    None = 0,
    ReadOnly = 0x0800,
};

// The spelling menu of a point: the trimmed word under it (empty for the plain
// menu) and the suggestions shown, in the word's case, in command-id order.
struct RichEditMenuContext
{
    TextRange word;
    QString typed;
    std::vector<QString> suggestions;
};

class CSecureRichEditCtrl : public QTextEdit
{
    Q_OBJECT

public:
    explicit CSecureRichEditCtrl(QWidget* parent = nullptr);
    ~CSecureRichEditCtrl() override;

    // Places the control in the parent with the control id; false when there
    // is no parent.
    virtual bool Create(RichEditStyle style, const QRect& rectangle, QWidget* parent, int control_id);

    void SetLimitText(int characters);
    int GetLimitText() const { return limit_; }
    // Characters in the document, each paragraph break counting as one.
    int CharacterCount() const;
    // Replaces the selection with as much of the text as the limit allows, as
    // one undo step; answers how many characters went in.
    int ReplaceSel(const QString& text);

    // Shows another user's or the office's text, as plain text, by the rule
    // for outside text; a cut text's note ends with `where`.
    ShownText SetOutsideText(const QString& text, const QString& where = CopyTakesTheWholeText())
    {
        return ShowOutsideText(*this, kept_, text, where);
    }
    // The whole text of an outside text the control was given cut in some
    // other way (rich text): Copy of all that is shown takes it.
    void KeepWholeText(const QString& whole)
    {
        document()->setModified(false);
        kept_.Keep(whole, *document());
    }
    const KeptWholeText& Kept() const { return kept_; }

    // The whole contents as RTF.
    std::string GetRtfText() const;
    // Replaces the contents with the RTF (or plain text) bytes.
    void StreamInRtf(std::string_view bytes);

    // Spell checking is on with a checker (not owned, outlives the control)
    // and the flag. Switching off stops the timer and clears the marks.
    void SetSpellChecker(SpellChecker* checker);
    void SetSpellCheck(bool on);
    bool SpellCheckOn() const { return spell_check_ && checker_ != nullptr; }
    // Checks the whole text now, as the timer does.
    void CheckSpelling();
    const std::vector<TextRange>& MisspelledRanges() const { return misspelled_; }
    bool SpellCheckPending() const { return spell_timer_.isActive(); }
    void SetSpellCheckDelay(std::chrono::milliseconds delay);

    const std::vector<TextRange>& Links() const { return links_; }

    // The prompter and opener link clicks use (tests record); both outlive
    // the control. Without them the program's message box and the desktop.
    void SetLinkServices(Prompter& prompter, LinkOpener& opener);

    // The context menu of a point in viewport coordinates, built but not
    // shown, and what a chosen command does.
    std::unique_ptr<OwMenu> BuildContextMenu(const QPoint& viewport_point, RichEditMenuContext* context);
    void RunContextCommand(std::uint32_t command_id, const RichEditMenuContext& context);
    // Pastes the clipboard's plain text.
    void PastePlainText();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void UpdateLinks(int position, int removed, int added);
    void OnTextChanged();
    void UpdateInputMethodHints();
    void UpdateExtraSelections();
    int Room() const;
    int LinkAt(const QPoint& viewport_point) const;
    void OpenLink(const TextRange& link);
    void NotifyParent(std::uint32_t number, std::uintptr_t first, std::intptr_t second);

    int limit_ = kRichEditDefaultLimit;
    SpellChecker* checker_ = nullptr;
    bool spell_check_ = false;
    std::vector<TextRange> misspelled_;
    std::vector<TextRange> links_;
    bool links_changed_ = false;
    QTimer spell_timer_;
    Prompter* prompter_ = nullptr;
    LinkOpener* opener_ = nullptr;
    KeptWholeText kept_;
};
