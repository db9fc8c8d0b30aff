/*
 * A plain-text edit field that holds a length limit and overlays links and spelling marks as extra
 * selections. Each document change first reaches UpdateLinks, which brings links_ up to date and
 * notes in links_changed_ whether the overlay must be redrawn; OnTextChanged then uses up that
 * flag, drops the old marks, restarts the spelling timer and tells the parent. Typing, input
 * methods and pasting all measure themselves against Room before text goes in. The context menu is
 * built together with a RichEditMenuContext, which RunContextCommand needs to turn the chosen id
 * back into a suggestion.
 */
#include "ui/components/rich_edit/secure_rich_edit.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/open_link.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/rich_edit/long_words.h"
#include "ui/components/rtf/rtf_text_document.h"
#include "ui/components/scrolling/kept_picture_scroll_bar.h"
#include "ui/components/secure_input/edit_notifications.h"
#include "ui/components/spelling/spell_checker.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace {

QString RangeText(const QString& text, const TextRange& range)
{
    return text.mid(range.start, range.length());
}

// The characters a key adds to the text, 0 for keys that add none.
int CharactersTyped(const QKeyEvent* event)
{
    // Return carries a control character as its text, which the printable test below would count
    // as nothing, yet it adds a paragraph break.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return 1;
    const QString text = event->text();
    if (text.isEmpty())
        return 0;
    // Tab is not printable but is inserted, so it is named here. Backspace and other control
    // characters count 0.
    if (text == u"\t" || text.at(0).isPrint())
        return static_cast<int>(text.size());
    return 0;
}

} // namespace

CSecureRichEditCtrl::CSecureRichEditCtrl(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    // Greying a window repaints its text fields' bars: each state's picture
    // is drawn once for all of them.
    setVerticalScrollBar(new CKeptPictureScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new CKeptPictureScrollBar(Qt::Horizontal, this));
    spell_timer_.setSingleShot(true);
    spell_timer_.setInterval(std::chrono::milliseconds(1000));
    connect(&spell_timer_, &QTimer::timeout, this, &CSecureRichEditCtrl::CheckSpelling);
    // contentsChange tells where and how much changed, which textChanged does not, and it comes
    // first, so links_ is current when OnTextChanged runs.
    connect(document(), &QTextDocument::contentsChange, this, &CSecureRichEditCtrl::UpdateLinks);
    connect(this, &QTextEdit::textChanged, this, &CSecureRichEditCtrl::OnTextChanged);
    // Without tracking, moves arrive only while a button is held, and the pointer could not turn
    // into a hand over a link.
    viewport()->setMouseTracking(true);
    // changeEvent reports only later switches of the read-only state, so the first hints are set
    // here.
    UpdateInputMethodHints();
}

CSecureRichEditCtrl::~CSecureRichEditCtrl() = default;

bool CSecureRichEditCtrl::Create(RichEditStyle style, const QRect& rectangle, QWidget* parent, int control_id)
{
    if (parent == nullptr)
        return false;
    setParent(parent);
    setGeometry(rectangle);
    SetControlId(this, control_id);
    setReadOnly((static_cast<unsigned>(style) & static_cast<unsigned>(RichEditStyle::ReadOnly)) != 0);
    // setParent hides a widget as it moves it, so it must be shown again.
    show();
    return true;
}

void CSecureRichEditCtrl::SetLimitText(int characters)
{
    // Zero or a negative number brings back the default. Text already in the document is not
    // shortened.
    limit_ = characters > 0 ? characters : kRichEditDefaultLimit;
}

int CSecureRichEditCtrl::CharacterCount() const
{
    // Qt counts the closing paragraph mark too, so an empty document reports 1.
    return std::max(0, document()->characterCount() - 1);
}

// The characters that may still go in. The selection counts as free, since what goes in replaces
// it: with a limit of 10, 8 characters and 3 of them selected, the room is 5. Text already over
// the limit gives 0, not a negative number.
int CSecureRichEditCtrl::Room() const
{
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return std::max(0, limit_ - (CharacterCount() - selected));
}

// Edits through a cursor, which works in a read-only control too. With no room the allowed text is
// empty, and 0 is answered.
int CSecureRichEditCtrl::ReplaceSel(const QString& text)
{
    QString allowed = text.left(Room());
    // Never split a surrogate pair at the limit.
    if (!allowed.isEmpty() && allowed.size() < text.size() && allowed.back().isHighSurrogate())
        allowed.chop(1);
    QTextCursor cursor = textCursor();
    cursor.insertText(allowed);
    // textCursor answers a copy, so it is set back to leave the caret behind the new text.
    setTextCursor(cursor);
    return static_cast<int>(allowed.size());
}

std::string CSecureRichEditCtrl::GetRtfText() const
{
    return WriteRtfFromDocument(*document());
}

void CSecureRichEditCtrl::StreamInRtf(std::string_view bytes)
{
    ReadRtfIntoDocument(bytes, *document());
}

void CSecureRichEditCtrl::SetSpellChecker(SpellChecker* checker)
{
    checker_ = checker;
    // Without a checker SpellCheckOn is false, so this call stops the timer and clears the marks.
    // The owner's flag stays as it was, and a checker set later works with it.
    if (checker_ == nullptr)
        SetSpellCheck(spell_check_);
}

// Switching on checks nothing by itself: the next change starts the timer, or the owner calls
// CheckSpelling.
void CSecureRichEditCtrl::SetSpellCheck(bool on)
{
    spell_check_ = on;
    if (!SpellCheckOn()) {
        spell_timer_.stop();
        misspelled_.clear();
        UpdateExtraSelections();
    }
}

void CSecureRichEditCtrl::SetSpellCheckDelay(std::chrono::milliseconds delay)
{
    spell_timer_.setInterval(delay);
}

void CSecureRichEditCtrl::CheckSpelling()
{
    // A direct call also cancels the run still waiting, which would only repeat the work.
    spell_timer_.stop();
    if (!SpellCheckOn())
        return;
    WaitCursor wait;
    misspelled_.clear();
    // toPlainText puts one character for each paragraph break, so offsets in this string are
    // document positions and can be stored as ranges.
    const QString text = toPlainText();
    for (const TextRange& word : WordsToCheck(text)) {
        if (!checker_->CheckWord(RangeText(text, word).toStdString()))
            misspelled_.push_back(word);
    }
    UpdateExtraSelections();
}

// Runs after the change, so the document holds the new text while links_ still holds old
// positions. Example: in "ab", a break and a link at 3 to 13, one letter typed at 1 makes delta 1.
// The region is the first paragraph, 0 to 3, and ended at 2 before; the link starts beyond that
// and moves to 4 to 14 without a new scan or a repaint.
void CSecureRichEditCtrl::UpdateLinks(int position, int removed, int added)
{
    // Links never cross a paragraph, so only the paragraphs the change
    // touched are scanned again; the links after them move by the change.
    const QTextDocument& text = *document();
    // The reported counts can take in the closing paragraph mark, so both ends are clamped to
    // positions that findBlock can resolve.
    const int last = std::max(0, text.characterCount() - 1);
    const QTextBlock first_block = text.findBlock(std::clamp(position, 0, last));
    const QTextBlock last_block = text.findBlock(std::clamp(position + added, 0, last));
    const int delta = added - removed;
    if (!first_block.isValid() || !last_block.isValid()) {
        links_ = FindLinks(toPlainText());
        links_changed_ = true;
        return;
    }
    const int region_start = first_block.position();
    // A block's length includes its separator; taking 1 off puts the end on the separator itself.
    const int region_end = last_block.position() + last_block.length() - 1;
    // The same end in the old numbering, the one links_ is still in.
    const int old_region_end = region_end - delta;

    QString region;
    for (QTextBlock block = first_block; block.isValid(); block = block.next()) {
        region += block.text();
        if (block == last_block)
            break;
        // Stands for the separator, so that offsets keep step with the document and no link runs
        // on into the next paragraph.
        region += u'\n';
    }
    std::vector<TextRange> found = FindLinks(region);
    // FindLinks counted from the start of the region; the ranges are moved to document positions.
    for (TextRange& link : found) {
        link.start += region_start;
        link.end += region_start;
    }

    std::vector<TextRange> updated;
    std::vector<TextRange> replaced; // the old region's links where they now lie
    bool touched = false;
    for (const TextRange& link : links_) {
        if (link.end <= region_start && link.end < position) {
            updated.push_back(link);
            continue;
        }
        // Both tests use old positions. A link wholly behind the change only shifts.
        if (link.start >= old_region_end && link.start > position + removed) {
            updated.push_back({link.start + delta, link.end + delta});
            continue;
        }
        // A link that meets the change, even just at its edge, may have grown, shrunk or gone. If
        // it was deleted, the two lists compared below can both be empty, and only this flag asks
        // for the repaint.
        if (link.start <= position + removed && link.end >= position)
            touched = true;
        else if (link.end < position)
            replaced.push_back(link);
        else
            replaced.push_back({link.start + delta, link.end + delta});
    }
    // If the untouched links are just what the new scan found, the selections on screen have
    // already moved with the text and can stay.
    if (touched || replaced != found)
        links_changed_ = true;
    // updated is in order of start, so putting the new links in at the region's start keeps links_
    // sorted.
    const auto insert_at =
        std::lower_bound(updated.begin(), updated.end(), region_start,
                         [](const TextRange& link, int start) { return link.start < start; });
    updated.insert(insert_at, found.begin(), found.end());
    links_ = std::move(updated);
}

void CSecureRichEditCtrl::OnTextChanged()
{
    // The flag is taken and reset at once, so that one change causes at most one repaint for its
    // links.
    bool repaint = links_changed_;
    links_changed_ = false;
    if (SpellCheckOn()) {
        // The stored marks are positions in the old text, so they go before the overlay is
        // rebuilt. If there were none, there is nothing to wipe from the screen.
        repaint = repaint || !misspelled_.empty();
        misspelled_.clear();
        // Starting a running timer begins its wait anew, so the check comes only after a pause in
        // the typing.
        spell_timer_.start();
    }
    // The extra selections follow the text by themselves; they are set again
    // only when a link or a mark came or went.
    if (repaint)
        UpdateExtraSelections();
    NotifyParent(kWmCommand, MakeCommandFirst(ControlIdOf(this), kEnChange),
                 reinterpret_cast<std::intptr_t>(this));
}

// Builds the whole list anew from links_ and misspelled_, because setExtraSelections replaces
// whatever was set before. Both must hold current document positions when this is called.
void CSecureRichEditCtrl::UpdateExtraSelections()
{
    QList<ExtraSelection> selections;
    QTextCharFormat link_format;
    link_format.setForeground(palette().link());
    link_format.setFontUnderline(true);
    for (const TextRange& link : links_) {
        ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(link.start);
        selection.cursor.setPosition(link.end, QTextCursor::KeepAnchor);
        selection.format = link_format;
        selections.append(selection);
    }
    QTextCharFormat mark_format;
    mark_format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark_format.setUnderlineColor(Qt::red);
    for (const TextRange& word : misspelled_) {
        ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(word.start);
        selection.cursor.setPosition(word.end, QTextCursor::KeepAnchor);
        selection.format = mark_format;
        selections.append(selection);
    }
    setExtraSelections(selections);
}

void CSecureRichEditCtrl::UpdateInputMethodHints()
{
    constexpr Qt::InputMethodHints kKeepNothing = Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    // Only these two hints are switched; any others set on the widget are kept.
    setInputMethodHints(isReadOnly() ? inputMethodHints() & ~kKeepNothing
                                     : inputMethodHints() | kKeepNothing);
}

void CSecureRichEditCtrl::changeEvent(QEvent* event)
{
    // setReadOnly sends this event, so the hints follow the state whoever changes it.
    if (event->type() == QEvent::ReadOnlyChange)
        UpdateInputMethodHints();
    QTextEdit::changeEvent(event);
}

// Both pointers are set together, so OpenLink needs to test only one of them.
void CSecureRichEditCtrl::SetLinkServices(Prompter& prompter, LinkOpener& opener)
{
    prompter_ = &prompter;
    opener_ = &opener;
}

void CSecureRichEditCtrl::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly() && event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    if (!isReadOnly()) {
        if (event->matches(QKeySequence::Paste)) {
            PastePlainText();
            event->accept();
            return;
        }
        // Keys that add no text give 0, which never exceeds the room, so arrows and Backspace
        // still work in a full field. A character of two code units is refused whole when only one
        // is free.
        const int typed = CharactersTyped(event);
        if (typed > Room()) {
            // Accepted although nothing is inserted, so that the refused key does not travel on to
            // the parent.
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void CSecureRichEditCtrl::inputMethodEvent(QInputMethodEvent* event)
{
    const int room = Room();
    if (!isReadOnly() && event->commitString().size() > room) {
        // The commit text is shortened in a new event that keeps the preedit text, attributes and
        // replacement range. Qt handles that copy, so the original is accepted by hand.
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(event->commitString().left(room), event->replacementStart(),
                            event->replacementLength());
        QTextEdit::inputMethodEvent(&cut);
        event->accept();
        return;
    }
    QTextEdit::inputMethodEvent(event);
}

QMimeData* CSecureRichEditCtrl::createMimeDataFromSelection() const
{
    // The kept whole text comes first; a null answer means Qt's usual copy of the selection.
    if (QMimeData* whole = kept_.CopyOf(textCursor()))
        return whole;
    return QTextEdit::createMimeDataFromSelection();
}

bool CSecureRichEditCtrl::canInsertFromMimeData(const QMimeData* source) const
{
    return source != nullptr && source->hasText();
}

void CSecureRichEditCtrl::insertFromMimeData(const QMimeData* source)
{
    // Tested again here because PastePlainText calls this directly, without asking
    // canInsertFromMimeData.
    if (isReadOnly() || source == nullptr || !source->hasText())
        return;
    // What is pasted or dropped is often another user's text: it goes in by
    // the rule for outside text, within the room the limit leaves, so that a
    // million short lines, a line of megabytes or a flood of marks cannot
    // freeze the field.
    const ShownText pasted = BoundOutsideText(
        source->text(), {kMostShownLines, std::min<qsizetype>(Room(), kMostShownCharacters)});
    WrapLongRunsAnywhere(*this, pasted.text);
    // ReplaceSel applies the limit once more, whatever length the bounded text has.
    ReplaceSel(pasted.text);
    ensureCursorVisible();
}

void CSecureRichEditCtrl::PastePlainText()
{
    if (const QMimeData* data = QApplication::clipboard()->mimeData())
        insertFromMimeData(data);
}

// Answers an index into links_, or -1. The scroll offsets turn the viewport point into a document
// point: scrolled down by 100, a point at height 20 is looked up at 120. The exact hit test gives
// -1 off the text, so the blank space beside a link is not part of it.
int CSecureRichEditCtrl::LinkAt(const QPoint& viewport_point) const
{
    const QPoint document_point =
        viewport_point + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(document_point, Qt::ExactHit);
    if (position < 0)
        return -1;
    for (std::size_t i = 0; i < links_.size(); ++i) {
        if (position >= links_[i].start && position < links_[i].end)
            return static_cast<int>(i);
    }
    return -1;
}

void CSecureRichEditCtrl::mousePressEvent(QMouseEvent* event)
{
    if (isReadOnly() && event->button() == Qt::LeftButton) {
        const int link = LinkAt(event->position().toPoint());
        if (link >= 0) {
            // The notice is posted, not handled here, so the parent acts on it only when its
            // message comes up in the queue.
            NotifyParent(kWmNotify, static_cast<std::uintptr_t>(ControlIdOf(this)), kEnLink);
            OpenLink(links_[static_cast<std::size_t>(link)]);
            // The base class does not see this click, so it neither moves the caret nor starts a
            // selection.
            event->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void CSecureRichEditCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (isReadOnly())
        viewport()->setCursor(LinkAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor
                                                                       : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

// The range passed in lies inside links_, so the target is copied out as a string before the
// question is shown; a text change meanwhile cannot alter what is opened.
void CSecureRichEditCtrl::OpenLink(const TextRange& link)
{
    // The target is the text as shown; OpenLinkAfterAsking refuses anything
    // but http, https and mailto before asking, so no path or program runs.
    const QString target = RangeText(toPlainText(), link);
    if (prompter_ != nullptr)
        OpenLinkAfterAsking(this, target, kOpenLinkShow, *prompter_, *opener_);
    else
        OpenLinkAfterAsking(this, target, kOpenLinkShow);
}

void CSecureRichEditCtrl::NotifyParent(std::uint32_t number, std::uintptr_t first, std::intptr_t second)
{
    // Qt's queue takes every post, so there is nothing to retry.
    if (QWidget* parent = parentWidget())
        PostWindowMessage(parent, number, first, second);
}

// Fills the context and the menu in step: the suggestion at index i gets the id
// kRichEditFirstSuggestion + i, so the third one is 0xEF21. The context is reset first, and stays
// empty if the word is listed or spell checking is off.
std::unique_ptr<OwMenu> CSecureRichEditCtrl::BuildContextMenu(const QPoint& viewport_point,
                                                              RichEditMenuContext* context)
{
    *context = {};
    auto menu = std::make_unique<OwMenu>();
    const bool has_selection = textCursor().hasSelection();
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    const bool clipboard_text = clipboard != nullptr && clipboard->hasText();

    if (SpellCheckOn()) {
        WaitCursor wait;
        const QString text = toPlainText();
        const int position = cursorForPosition(viewport_point).position();
        const TextRange word = WordAt(text, position);
        const QString typed = RangeText(text, word);
        if (!word.empty() && !checker_->CheckWord(typed.toStdString())) {
            context->word = word;
            context->typed = typed;
            for (const std::string& suggestion :
                 checker_->GetSuggestions(typed.toStdString(), kRichEditMaxSuggestions)) {
                context->suggestions.push_back(
                    AdaptSuggestionCase(typed, QString::fromStdString(suggestion)));
            }
            std::uint32_t id = kRichEditFirstSuggestion;
            for (const QString& suggestion : context->suggestions)
                menu->AppendODMenu(suggestion, {}, id++);
            // This greyed entry borrows the first suggestion's id. With an empty list
            // RunContextCommand finds no id in range, so it could do nothing even if chosen.
            if (context->suggestions.empty())
                menu->AppendODMenu(tr("(no suggestions)"), MenuFlag::Grayed, kRichEditFirstSuggestion);
            menu->AppendODMenu(QString(), {}, 0);
        }
    }
    const auto state = [](bool enabled) { return enabled ? MenuFlags{} : MenuFlags{MenuFlag::Grayed}; };
    menu->AppendODMenu(tr("Cut"), state(!isReadOnly() && has_selection), kRichEditCut);
    menu->AppendODMenu(tr("Copy"), state(has_selection), kRichEditCopy);
    menu->AppendODMenu(tr("Paste"), state(!isReadOnly() && clipboard_text), kRichEditPaste);
    menu->LoadToolbar(kRichEditToolbar);
    return menu;
}

// Needs the context filled along with the menu the id came from. An id that matches no command,
// such as 0, does nothing.
void CSecureRichEditCtrl::RunContextCommand(std::uint32_t command_id, const RichEditMenuContext& context)
{
    if (command_id == kRichEditCut) {
        cut();
    } else if (command_id == kRichEditCopy) {
        copy();
    } else if (command_id == kRichEditPaste) {
        PastePlainText();
    } else if (command_id >= kRichEditFirstSuggestion &&
               command_id < kRichEditFirstSuggestion + context.suggestions.size()) {
        const QString& suggestion = context.suggestions[command_id - kRichEditFirstSuggestion];
        const QTextCursor saved = textCursor();
        const int length = CharacterCount();
        // The length is tested first, then the text at the stored place, so a suggestion replaces
        // only the very word it was offered for.
        if (context.word.end > length ||
            toPlainText().mid(context.word.start, context.word.length()) != context.typed)
            return; // the text changed under the menu
        // A cursor of its own makes the replacement, so the user's caret and selection are not
        // used for it.
        QTextCursor word(document());
        word.setPosition(context.word.start);
        word.setPosition(context.word.end, QTextCursor::KeepAnchor);
        word.insertText(suggestion);
        const int new_length = CharacterCount();
        QTextCursor restored(document());
        // The saved cursor moves along with the edit, and the minimum keeps both ends inside the
        // document. Setting the anchor first and then the position keeps the direction of the
        // selection.
        restored.setPosition(std::min(saved.anchor(), new_length));
        restored.setPosition(std::min(saved.position(), new_length), QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
}

void CSecureRichEditCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint viewport_point = event->pos();
    QPoint global = event->globalPos();
    // A menu opened from the keyboard has no mouse point to go by, so it is built for the
    // viewport's top left corner and shown there.
    if (event->reason() == QContextMenuEvent::Keyboard || viewport_point.x() < 0 || viewport_point.y() < 0) {
        viewport_point = QPoint(0, 0);
        global = viewport()->mapToGlobal(viewport_point);
    }
    RichEditMenuContext context;
    std::unique_ptr<OwMenu> menu = BuildContextMenu(viewport_point, &context);
    const std::uint32_t chosen = menu->TrackPopupMenu(global, this, false);
    RunContextCommand(chosen, context);
    event->accept();
}
