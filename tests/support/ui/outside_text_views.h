#pragma once
// Every view that shows a text another user or the office stored, each
// opened over one such text and measured while it shows it: how much of the
// text its widgets hold (what Qt lays out), and how much heap the window
// took. The table test feeds each view the hostile shapes; the benchmark
// times each at N and 4 N.
//
// A view's text is given as the store holds it (UTF-8); the view puts it
// wherever another user's text goes in that window (a chat line, a message
// body and subject, a forward's quote, a note's subject and text, a task's
// description and details, a document's description and status, a version's
// description, an audit entry, a user record's fields, an office's warning
// text, a tip).
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace vc::test {

struct LaidOutText
{
    qsizetype texts = 0;             // texts looked at
    qsizetype widest = 0;            // the most UTF-16 units one of them holds
    qsizetype most_lines = 0;        // the most lines one of them holds
    qsizetype longest_character = 0; // the longest character in any, in UTF-16 units
    std::size_t heap = 0;            // heap the window held beyond what there was before it
    bool shown = false;              // the view opened
};

// Lays out the window's text documents and measures every text it holds:
// its title, text edits, fields, labels and the items of its lists and
// trees.
void AddLaidOut(const QWidget& window, LaidOutText& laid);

struct OutsideTextView
{
    const char* name;
    // Opens the view over the text, measures it and closes it.
    std::function<LaidOutText(const std::string& text)> show;
};

const std::vector<OutsideTextView>& OutsideTextViews();

} // namespace vc::test
