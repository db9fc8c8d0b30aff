#pragma once
// The enable words of the selected documents combined, as the commands'
// rules read them: a bit in any of them, a bit in all of them. The enabling
// is asked again and again for one selection (every menu opening, every idle
// pass of the toolbar), so the combination is kept with what it was worked
// out from and used until the view, its selection or a word changes.
#include <cstddef>
#include <cstdint>
#include <optional>

class DocumentPaneView;

struct SelectionWords
{
    // The OR of the selected documents' words.
    std::uint64_t any = 0;
    // The AND of them; 0 for no selected document.
    std::uint64_t all = 0;
    std::size_t count = 0;
};

struct SelectionWordsCache
{
    SelectionWords words;
    // What the words were worked out from; kept only when the view told its
    // selection's generation.
    const DocumentPaneView* view = nullptr;
    std::optional<std::uint64_t> selection_generation;
    std::uint64_t word_generation = 0;

    bool Holds(const DocumentPaneView* asked_view, std::optional<std::uint64_t> asked_selection,
               std::uint64_t asked_words) const
    {
        return asked_selection.has_value() && view == asked_view && selection_generation == asked_selection &&
               word_generation == asked_words;
    }
};
