#include "ui/documents/search/doc_search_worker.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/storage/streams/vellumcrest_data_streams_search.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/private_data/private_data_of.h"
#include "ui/documents/search/doc_search_text.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>
#include <memory>

namespace vc::documents::search {
namespace {

constexpr std::uint32_t kDocumentKind = 1;
// Documents whose signatures the engine checks on all cores at once, ahead
// of their examination: few enough that a stop is seen soon.
constexpr std::size_t kCheckAheadBatch = 64;
constexpr const char* kFunction = "doc_search_thread";

void LogUnreadable(const vellumcrest_object_info& info, const char* part)
{
    LogMessageFormat("%s: document %llu skipped, its %s did not read", kFunction,
                     static_cast<unsigned long long>(info.object_id), part);
}

} // namespace

DocSearchWorker::DocSearchWorker(vc::shell::EnginePort& engine, const DocSearchCriteria& criteria,
                                 const std::string& current_user)
    : engine_(engine), prepared_(criteria, current_user), fetch_mask_(DocSearchFetchMask(criteria)),
      content_first_(ContentDecidesFirst(prepared_)), content_first_mask_(DocSearchContentFirstMask(criteria))
{}

void DocSearchWorker::Run(const std::atomic<bool>& stop, vc::shell::SearchProgress& progress,
                          DocSearchResults& results)
{
    results = DocSearchResults{};
    std::vector<std::int64_t> ids;
    if (!engine_.get_object_ids(kDocumentKind, ids))
        ids.clear();
    // Visited from the last to the first.
    std::reverse(ids.begin(), ids.end());
    const std::size_t count = ids.size();
    std::size_t examined = 0;
    for (const std::int64_t id : ids) {
        if (stop.load()) {
            results.skipped_by_stop = count - examined;
            break;
        }
        if (examined % kCheckAheadBatch == 0) {
            const auto batch = ids.begin() + static_cast<std::ptrdiff_t>(examined);
            engine_.check_object_signatures_ahead(
                {batch, batch + static_cast<std::ptrdiff_t>(std::min(kCheckAheadBatch, count - examined))});
        }
        progress.ItemReached(examined, count);
        progress.MatchesSoFar(results.found_ids.size());
        ++examined;
        if (Matches(id, stop, results))
            results.found_ids.push_back(id);
    }
    engine_.keep_verified_signatures();
}

bool DocSearchWorker::Matches(std::int64_t id, const std::atomic<bool>& stop, DocSearchResults& results)
{
    if (content_first_)
        return MatchesContentFirst(id, stop, results);
    vellumcrest_object_info info;
    if (!FetchReadable(id, info) || !PassesFilters(info))
        return false;
    if (!prepared_.criteria.text_filter)
        return true;
    std::vector<std::string> terms = prepared_.terms;
    SearchFields(info, terms);
    if (!terms.empty() && prepared_.criteria.in_content &&
        SearchContent(info, stop, terms) == ContentSearch::not_downloaded)
        ++results.skipped_not_downloaded;
    return terms.empty();
}

bool DocSearchWorker::MatchesContentFirst(std::int64_t id, const std::atomic<bool>& stop,
                                          DocSearchResults& results)
{
    // The filters that need nothing decrypted still come before the rebuild.
    vellumcrest_object_info outline;
    if (!engine_.get_object_info(id, content_first_mask_, outline) || !PassesDate(prepared_, outline) ||
        !PassesUser(prepared_, outline))
        return false;
    std::vector<std::string> terms = prepared_.terms;
    const ContentSearch searched = SearchContent(outline, stop, terms);
    const bool found = searched == ContentSearch::searched && terms.empty();
    if (!found && searched != ContentSearch::not_downloaded)
        return false;
    // A document that does not read, or that the deleted ones leave out,
    // neither matches nor counts as not searched, as when it is checked first.
    vellumcrest_object_info info;
    if (!FetchReadable(id, info) || !PassesFilters(info))
        return false;
    if (!found)
        ++results.skipped_not_downloaded;
    return found;
}

bool DocSearchWorker::FetchReadable(std::int64_t id, vellumcrest_object_info& info)
{
    using Info = vellumcrest_object_info;
    if (!engine_.get_object_info(id, fetch_mask_, info))
        return false;
    // The engine leaves out what did not decrypt; a part asked for and
    // missing is another user's damage, not ours.
    if (!info.has(Info::kHeaderObject) || info.header_object == nullptr) {
        LogUnreadable(info, "header");
        return false;
    }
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
    return PassesDeleted(prepared_, private_data::PrivateDataOf(info)) && PassesDate(prepared_, info) &&
           PassesStatus(prepared_, private_data::HeaderOf(info)) && PassesUser(prepared_, info) &&
           PassesSize(prepared_, info);
}

void DocSearchWorker::SearchFields(const vellumcrest_object_info& info, std::vector<std::string>& terms) const
{
    const DocSearchCriteria& criteria = prepared_.criteria;
    const bool exact = criteria.case_sensitive;
    const VellumcrestDocument& header = private_data::HeaderOf(info);
    if (criteria.in_name)
        RemoveFoundTerms(header.GetDocumentName(), exact, terms);
    if (criteria.in_folder)
        for (const std::string& folder : header.GetPathFolders())
            RemoveFoundTerms(folder, exact, terms);
    if (criteria.in_description)
        RemoveFoundTerms(header.GetDescription(), exact, terms);
    if (criteria.in_flags)
        RemoveFoundTerms(private_data::PrivateDataOf(info).FlagText.view(), exact, terms);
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

DocSearchWorker::ContentSearch DocSearchWorker::SearchContent(const vellumcrest_object_info& info,
                                                              const std::atomic<bool>& stop,
                                                              std::vector<std::string>& terms)
{
    // Content on its way in or out is not searched, nor counted as skipped.
    if (info.is_synchronizing || info.is_uploading || info.last_complete_version_id == 0)
        return ContentSearch::not_searched;
    const bool exact = prepared_.criteria.case_sensitive;
    auto found = std::make_unique<bool[]>(terms.size());
    auto outputs = std::make_unique<OutputStreamArray>();
    for (std::size_t i = 0; i < terms.size(); ++i)
        outputs->push_back(std::make_unique<SearchOutputStream>(
            static_cast<std::uint32_t>(terms[i].size()),
            reinterpret_cast<const std::uint8_t*>(terms[i].data()), exact, &found[i]));
    bool not_downloaded = false;
    // The engine takes the streams over and ends them before it answers.
    const bool rebuilt = engine_.reconstruct_version(
        static_cast<std::int64_t>(info.object_id), info.last_complete_version_id, false, std::move(outputs),
        content_progress_, content_progress_data_, &stop, not_downloaded);
    if (!rebuilt)
        return not_downloaded ? ContentSearch::not_downloaded : ContentSearch::not_searched;
    for (std::size_t i = terms.size(); i > 0; --i)
        if (found[i - 1])
            terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(i - 1));
    return ContentSearch::searched;
}

} // namespace vc::documents::search
