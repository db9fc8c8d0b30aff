#pragma once
// The enable words of the selected documents combined, as the commands'
// rules read them: a bit in any of them, a bit in all of them. The enabling
// is asked again and again for one selection (every menu opening, every idle
// pass of the toolbar), so the combination is kept with what it was worked
// out from and used until the selection or a word changes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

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
    bool combined = false;
    SelectionWords words;
    // What the words were combined from: the selected ids and the words'
    // generation; the view and its selection generation once the view told
    // one.
    std::vector<std::int64_t> ids;
    std::uint64_t word_generation = 0;
    const DocumentPaneView* view = nullptr;
    std::optional<std::uint64_t> selection_generation;
    // The ids read last, kept for their storage.
    std::vector<std::int64_t> read_ids;

    // Whether the words still hold without reading the selection.
    bool Holds(const DocumentPaneView* asked_view, std::optional<std::uint64_t> asked_selection,
               std::uint64_t asked_words) const
    {
        return combined && asked_selection.has_value() && view == asked_view &&
               selection_generation == asked_selection && word_generation == asked_words;
    }
    // Whether the words hold for these selected ids: a selection made again
    // alike (Select All once more) needs no new combination.
    bool HoldsFor(const std::vector<std::int64_t>& asked_ids, std::uint64_t asked_words) const
    {
        return combined && word_generation == asked_words && ids == asked_ids;
    }
};
