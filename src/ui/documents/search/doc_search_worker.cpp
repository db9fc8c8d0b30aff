/*
 * Searches the local documents in batches and collects the ids that match. A document matches when
 * it passes the filters and every term occurs in at least one of the chosen fields; terms are
 * struck off a copy of the list as they are found, so an empty list means a match. SearchEach
 * fetches and checks each document before its content, while SearchContentFirst searches a batch's
 * contents and fetches the full information only where still needed. Both return the position they
 * reached, from which Run counts the documents a stop left out.
 */
#include "ui/documents/search/doc_search_worker.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/storage/streams/vellumcrest_data_streams_search.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/private_data/private_data_of.h"
#include "ui/documents/search/doc_search_text.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace vc::documents::search {
namespace {

constexpr std::uint32_t kDocumentKind = 1;
// Documents examined as one batch: their signatures are checked on all
// cores at once ahead of their examination, and when the content decides
// first, their contents are searched together. Few enough that a stop is
// seen soon.
constexpr std::size_t kBatch = 64;
constexpr const char* kFunction = "doc_search_thread";

void LogUnreadable(const vellumcrest_object_info& info, const char* part)
{
    LogMessageFormat("%s: document %llu skipped, its %s did not read", kFunction,
                     static_cast<unsigned long long>(info.object_id), part);
}

} // namespace

// content_first_ is worked out from prepared_, so prepared_ must stay declared before it in the
// class: members are built in the order of their declaration.
DocSearchWorker::DocSearchWorker(vc::shell::EnginePort& engine, const DocSearchCriteria& criteria,
                                 const std::string& current_user)
    : engine_(engine), prepared_(criteria, current_user), fetch_mask_(DocSearchFetchMask(criteria)),
      content_first_(ContentDecidesFirst(prepared_)), content_first_mask_(DocSearchContentFirstMask(criteria))
{}

void DocSearchWorker::Run(const std::atomic<bool>& stop, vc::shell::SearchProgress& progress,
                          DocSearchResults& results)
{
    // Starts from nothing, so results of an earlier run do not mix in.
    results = DocSearchResults{};
    std::vector<std::int64_t> ids;
    // A list that cannot be read is searched as an empty one: no matches and nothing skipped.
    if (!engine_.get_object_ids(kDocumentKind, ids))
        ids.clear();
    // Visited from the last to the first.
    std::reverse(ids.begin(), ids.end());
    // 150 documents make the batches 0 to 63, 64 to 127 and 128 to 149.
    for (std::size_t start = 0; start < ids.size(); start += kBatch) {
        if (stop.load()) {
            results.skipped_by_stop = ids.size() - start;
            break;
        }
        const Batch batch{ids, start, std::min(ids.size(), start + kBatch)};
        engine_.check_object_signatures_ahead({ids.begin() + static_cast<std::ptrdiff_t>(batch.start),
                                               ids.begin() + static_cast<std::ptrdiff_t>(batch.end)});
        const std::size_t reached = content_first_ ? SearchContentFirst(batch, stop, progress, results)
                                                   : SearchEach(batch, stop, progress, results);
        // A position short of the batch's end means a stop within it. Reaching 70 of 150 leaves 80
        // skipped, the one at position 70 included.
        if (reached < batch.end) {
            results.skipped_by_stop = ids.size() - reached;
            break;
        }
    }
    // Reached after a stop as well, since both ways out of the loop are breaks.
    engine_.keep_verified_signatures();
}

std::size_t DocSearchWorker::SearchEach(const Batch& batch, const std::atomic<bool>& stop,
                                        vc::shell::SearchProgress& progress, DocSearchResults& results)
{
    for (std::size_t i = batch.start; i < batch.end; ++i) {
        // The position returned is that of the first document not begun.
        if (stop.load())
            return i;
        progress.ItemReached(i, batch.ids.size());
        progress.MatchesSoFar(results.found_ids.size());
        if (Matches(batch.ids[i], stop, results))
            results.found_ids.push_back(batch.ids[i]);
    }
    return batch.end;
}

bool DocSearchWorker::Matches(std::int64_t id, const std::atomic<bool>& stop, DocSearchResults& results)
{
    vellumcrest_object_info info;
    if (!FetchReadable(id, info) || !PassesFilters(info))
        return false;
    // Without a text filter the other filters have already decided.
    if (!prepared_.criteria.text_filter)
        return true;
    // Works on a copy, since each document starts with the full list. The fields come first and
    // the content is searched only for what they leave: for "tax" and "report" with "tax" in the
    // name, the rebuild looks for "report" alone. If nothing is left, the content is not rebuilt
    // at all.
    std::vector<std::string> terms = prepared_.terms;
    SearchFields(info, terms);
    if (!terms.empty() && prepared_.criteria.in_content &&
        SearchContent(ContentOf(info), stop, terms) == ContentSearch::not_downloaded)
        ++results.skipped_not_downloaded;
    return terms.empty();
}

std::size_t DocSearchWorker::SearchContentFirst(const Batch& batch, const std::atomic<bool>& stop,
                                                vc::shell::SearchProgress& progress,
                                                DocSearchResults& results)
{
    using Item = vellumcrest_content_search_item;
    // The documents the filters that need nothing decrypted let through, in
    // order, with their item of the engine's batch when their content is here.
    struct Candidate
    {
        // Index into the ids of the whole run, not into the batch, so it can be returned as the
        // position reached.
        std::size_t position = 0;
        ContentVersion content;
        // An index and not a pointer, because items may move in memory while it grows. Left empty,
        // it means the content is not searched.
        std::optional<std::size_t> item;
    };
    // Without a date or user filter, the version summaries alone decide what
    // is searched, read for the whole batch at once; they are not verified,
    // but only narrow the search: the content's rebuild and whatever is
    // found are.
    std::vector<vellumcrest_object_summary> summaries;
    const std::vector<std::int64_t> batch_ids(batch.ids.begin() + static_cast<std::ptrdiff_t>(batch.start),
                                              batch.ids.begin() + static_cast<std::ptrdiff_t>(batch.end));
    // The summaries are used only when no filter needs more and there is one for each id, because
    // they are matched up by position. Otherwise each document's outline is fetched singly below.
    const bool from_summaries = content_first_mask_ == vellumcrest_object_info::kVersionSummary &&
                                engine_.get_unverified_object_summaries(batch_ids, summaries) &&
                                summaries.size() == batch_ids.size();
    std::vector<Candidate> candidates;
    std::vector<Item> items;
    std::size_t reached = batch.end;
    for (std::size_t i = batch.start; i < batch.end; ++i) {
        if (stop.load()) {
            // The candidates gathered so far still go through the steps below, where one that was
            // not reached moves the returned position further back.
            reached = i;
            break;
        }
        progress.ItemReached(i, batch.ids.size());
        progress.MatchesSoFar(results.found_ids.size());
        Candidate candidate;
        candidate.position = i;
        if (from_summaries) {
            // In the batch that starts at 64, document 70 has summary 6.
            const vellumcrest_object_summary& summary = summaries[i - batch.start];
            if (!summary.stored)
                continue;
            candidate.content = ContentOf(summary);
        } else {
            vellumcrest_object_info outline;
            // Only the date and user filters can run here; the others wait for FoundAfterContent,
            // which fetches the full information.
            if (!engine_.get_object_info(batch.ids[i], content_first_mask_, outline) ||
                !PassesDate(prepared_, outline) || !PassesUser(prepared_, outline))
                continue;
            candidate.content = ContentOf(outline);
        }
        if (candidate.content.searchable) {
            candidate.item = items.size();
            Item& item = items.emplace_back();
            item.object_id = candidate.content.object_id;
            item.version_id = candidate.content.version_id;
        }
        candidates.push_back(candidate);
    }
    // A failed call marks every item as not searched, so the loop below takes none of them for a
    // stop and reads no found flags. Those documents neither match nor count as not downloaded.
    if (!items.empty() &&
        !engine_.search_versions_content(items, prepared_.terms, prepared_.criteria.case_sensitive, &stop))
        for (Item& item : items)
            item.result = Item::outcome::not_searched;

    // Candidates are in visiting order, so the matches are added in the same order as in
    // SearchEach.
    for (const Candidate& candidate : candidates) {
        std::vector<std::string> terms = prepared_.terms;
        ContentSearch searched = ContentSearch::not_searched;
        if (candidate.item) {
            Item& item = items[*candidate.item];
            switch (item.result) {
            case Item::outcome::not_reached:
                // This document and all after it count as skipped, so it must not be judged here.
                // Matches added for earlier candidates stay.
                return candidate.position;
            case Item::outcome::rebuild_alone:
                // Asked again before each single rebuild, so that a document whose rebuild has not
                // begun counts as skipped.
                if (stop.load())
                    return candidate.position;
                searched = SearchContent(candidate.content, stop, terms);
                break;
            case Item::outcome::searched:
                // The flags follow the order of prepared_.terms, which is what the engine was
                // given. They fit only because this copy has not been shortened yet.
                RemoveFound(item.found.get(), terms);
                searched = ContentSearch::searched;
                break;
            case Item::outcome::download_needed:
                searched = ContentSearch::not_downloaded;
                break;
            case Item::outcome::not_searched:
                break;
            }
        }
        const std::int64_t id = batch.ids[candidate.position];
        if (FoundAfterContent(id, searched, terms.empty(), results))
            results.found_ids.push_back(id);
    }
    return reached;
}

bool DocSearchWorker::FoundAfterContent(std::int64_t id, ContentSearch searched, bool every_term_found,
                                        DocSearchResults& results)
{
    // Most of the saving lies here: a document searched without finding every term returns before
    // its header and private data are fetched. If 2 of 64 searched documents hold all the terms,
    // only those 2 are fetched in full.
    const bool found = searched == ContentSearch::searched && every_term_found;
    if (!found && searched != ContentSearch::not_downloaded)
        return false;
    // A document that does not read, or that the deleted ones leave out,
    // neither matches nor counts as not searched, as when it is checked first.
    vellumcrest_object_info info;
    if (!FetchReadable(id, info) || !PassesFilters(info))
        return false;
    // Only content that is not downloaded gets this far without being found.
    if (!found)
        ++results.skipped_not_downloaded;
    return found;
}

bool DocSearchWorker::FetchReadable(std::int64_t id, vellumcrest_object_info& info)
{
    using Info = vellumcrest_object_info;
    // Runs before PassesFilters and SearchFields, which read the header and the private data
    // without testing for them. A missing share list or missing versions do not fail a document
    // here; PassesUser and SearchFields test for those themselves.
    if (!engine_.get_object_info(id, fetch_mask_, info))
        return false;
    // The engine leaves out what did not decrypt; a part asked for and
    // missing is another user's damage, not ours.
    if (!info.has(Info::kHeaderObject) || info.header_object == nullptr) {
        LogUnreadable(info, "header");
        return false;
    }
    // Checked only if the mask asked for it; otherwise its absence is expected.
    if ((fetch_mask_ & Info::kMetadataObject) != 0 &&
        (!info.has(Info::kMetadataObject) || info.metadata_object == nullptr)) {
        LogUnreadable(info, "metadata");
        return false;
    }
    if ((fetch_mask_ & Info::kPrivateData) != 0 && !info.has(Info::kPrivateData)) {
        LogUnreadable(info, "private data");
        return false;
    }
    return true;
}

bool DocSearchWorker::PassesFilters(const vellumcrest_object_info& info) const
{
    // The first check that fails ends the rest, so the share list is gone through only for
    // documents that passed the checks before it.
    return PassesDeleted(prepared_, private_data::PrivateDataOf(info)) && PassesDate(prepared_, info) &&
           PassesStatus(prepared_, private_data::HeaderOf(info)) && PassesUser(prepared_, info) &&
           PassesSize(prepared_, info);
}

void DocSearchWorker::SearchFields(const vellumcrest_object_info& info, std::vector<std::string>& terms) const
{
    // All fields share one list of terms, so one term may be in the name and another in a note.
    // There is no early way out: once the list is empty, RemoveFoundTerms returns at once.
    const DocSearchCriteria& criteria = prepared_.criteria;
    const bool exact = criteria.case_sensitive;
    const VellumcrestDocument& header = private_data::HeaderOf(info);
    if (criteria.in_name)
        RemoveFoundTerms(header.DocumentNameText(), exact, terms);
    // Each folder is searched on its own, so a term cannot match across two folder names.
    if (criteria.in_folder)
        for (const WipedText& folder : header.PathFolderTexts())
            RemoveFoundTerms(folder.view(), exact, terms);
    if (criteria.in_description)
        RemoveFoundTerms(header.DescriptionText(), exact, terms);
    if (criteria.in_flags)
        RemoveFoundTerms(private_data::PrivateDataOf(info).FlagText.view(), exact, terms);
    // Null when the metadata was not fetched or is of another type; notes and tasks are then
    // passed over.
    const auto* metadata = dynamic_cast<const VellumcrestDocumentMetadata*>(info.metadata_object.get());
    if (criteria.in_notes && metadata != nullptr)
        for (int i = 0; i < metadata->GetNoteCount(); ++i)
            if (const CNote* note = metadata->GetNote(i)) {
                RemoveFoundTerms(note->Text.view(), exact, terms);
                RemoveFoundTerms(note->Subject.view(), exact, terms);
                RemoveFoundTerms(note->Author.view(), exact, terms);
            }
    if (criteria.in_tasks && metadata != nullptr)
        for (int i = 0; i < metadata->GetTaskCount(); ++i)
            if (const CTask* task = metadata->GetTask(i)) {
                RemoveFoundTerms(task->Details.view(), exact, terms);
                RemoveFoundTerms(task->Description.view(), exact, terms);
                RemoveFoundTerms(task->AssignedBy.view(), exact, terms);
                for (const WipedText& recipient : task->Recipients)
                    RemoveFoundTerms(recipient.view(), exact, terms);
            }
    if (criteria.in_version_descriptions && info.has(vellumcrest_object_info::kVersions))
        for (int i = 0; i < info.versions.GetSize(); ++i) {
            // A version whose metadata did not decrypt has no description to search.
            const auto* version = dynamic_cast<const VellumcrestDocumentVersionMetadata*>(
                info.versions[i]->metadata_object.get());
            if (version != nullptr)
                RemoveFoundTerms(version->Description.view(), exact, terms);
        }
}

DocSearchWorker::ContentVersion DocSearchWorker::ContentOf(const vellumcrest_object_info& info)
{
    // Content on its way in or out is not searched, nor counted as skipped.
    return {static_cast<std::int64_t>(info.object_id), info.last_complete_version_id,
            !info.is_synchronizing && !info.is_uploading && info.last_complete_version_id != 0};
}

// Must keep the same rule as the overload above, or whether a document is searched would depend on
// which of the two sources was read.
DocSearchWorker::ContentVersion DocSearchWorker::ContentOf(const vellumcrest_object_summary& summary)
{
    return {summary.object_id, summary.last_complete_version_id,
            !summary.is_synchronizing && !summary.is_uploading && summary.last_complete_version_id != 0};
}

void DocSearchWorker::RemoveFound(const bool* found, std::vector<std::string>& terms)
{
    // The flags keep their places while terms shrinks, so only the backward order keeps the two in
    // step. Flags true, false, true erase term 2, then term 0, and leave term 1.
    for (std::size_t i = terms.size(); i > 0; --i)
        if (found[i - 1])
            terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(i - 1));
}

DocSearchWorker::ContentSearch DocSearchWorker::SearchContent(const ContentVersion& content,
                                                              const std::atomic<bool>& stop,
                                                              std::vector<std::string>& terms)
{
    if (!content.searchable)
        return ContentSearch::not_searched;
    const bool exact = prepared_.criteria.case_sensitive;
    // A plain array, because each stream needs the address of its own flag, which a vector of bool
    // cannot give.
    auto found = std::make_unique<bool[]>(terms.size());
    auto outputs = std::make_unique<OutputStreamArray>();
    // One stream for each term, all fed by a single rebuild. The streams are given the addresses
    // of the terms' text and of the flags, so neither may change until the rebuild returns.
    for (std::size_t i = 0; i < terms.size(); ++i)
        outputs->push_back(std::make_unique<SearchOutputStream>(
            static_cast<std::uint32_t>(terms[i].size()),
            reinterpret_cast<const std::uint8_t*>(terms[i].data()), exact, &found[i]));
    bool not_downloaded = false;
    // The engine takes the streams over and ends them before it answers.
    const bool rebuilt =
        engine_.reconstruct_version(content.object_id, content.version_id, false, std::move(outputs),
                                    content_progress_, content_progress_data_, &stop, not_downloaded);
    // After a failure the flags are dropped and the terms stay whole, so a partly rebuilt content
    // cannot make a match. The answer keeps content that is not downloaded apart, as the callers
    // count only that.
    if (!rebuilt)
        return not_downloaded ? ContentSearch::not_downloaded : ContentSearch::not_searched;
    RemoveFound(found.get(), terms);
    return ContentSearch::searched;
}

} // namespace vc::documents::search
