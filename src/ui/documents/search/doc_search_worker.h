#pragma once
// The document search over every document of the local database, run on
// the search dialog's worker thread: each document's information is fetched
// with only the parts the criteria need, the cheap criteria come first, and
// the content, which needs a rebuild of the newest complete version, is
// searched last and only for the terms the other fields did not find, all
// of them in one pass. When the content alone decides, it comes first, the
// engine searches a batch of documents' contents at once, and only the
// documents it found are decrypted further.
//
// Documents whose parts came from another user and did not decrypt (the
// engine leaves them out) do not match and are logged by id; a version
// without its metadata only lacks its description.
#include "engine/protocol/client/vellumcrest_client_callbacks.h"
#include "ui/documents/search/doc_search_filters.h"
#include "ui/shell/dialogs/search_progress.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class vellumcrest_object_info;
struct vellumcrest_object_summary;

namespace vc::shell {
class EnginePort;
}

namespace vc::documents::search {

struct DocSearchResults
{
    // In the order found.
    std::vector<std::int64_t> found_ids;
    // Documents not examined because the search was stopped.
    std::uint64_t skipped_by_stop = 0;
    // Documents whose content was to be searched but is not stored here.
    std::uint64_t skipped_not_downloaded = 0;
};

class DocSearchWorker
{
public:
    // Made on the user-interface thread: the criteria's texts are read here.
    // The engine and the criteria outlive the worker.
    DocSearchWorker(vc::shell::EnginePort& engine, const DocSearchCriteria& criteria,
                    const std::string& current_user);

    // The rebuild's progress goes to the callback with the data; both may be
    // null. The stop flag is polled between documents and by the rebuild.
    void SetContentProgress(vellumcrest_notification_callback callback, std::uintptr_t data)
    {
        content_progress_ = callback;
        content_progress_data_ = data;
    }

    // Reports each document before it is examined.
    void Run(const std::atomic<bool>& stop, vc::shell::SearchProgress& progress, DocSearchResults& results);

private:
    enum class ContentSearch {
        searched,
        // On its way in or out, without a complete version, or not rebuilt.
        not_searched,
        not_downloaded,
    };

    // The documents of the run from start to end.
    struct Batch
    {
        const std::vector<std::int64_t>& ids;
        std::size_t start;
        std::size_t end;
    };

    // Each return where a stop ended the batch, or its end.
    std::size_t SearchEach(const Batch& batch, const std::atomic<bool>& stop,
                           vc::shell::SearchProgress& progress, DocSearchResults& results);
    // The content first, all the batch's contents together, then the
    // decrypted parts for what it found.
    std::size_t SearchContentFirst(const Batch& batch, const std::atomic<bool>& stop,
                                   vc::shell::SearchProgress& progress, DocSearchResults& results);
    bool Matches(std::int64_t id, const std::atomic<bool>& stop, DocSearchResults& results);
    // Whether a document whose content was searched first matches, and
    // counts it as not searched when its content is not stored here.
    bool FoundAfterContent(std::int64_t id, ContentSearch searched, bool every_term_found,
                           DocSearchResults& results);
    // The document's information with every part the criteria need, or
    // false (logged) when a part asked for did not decrypt.
    bool FetchReadable(std::int64_t id, vellumcrest_object_info& info);
    bool PassesFilters(const vellumcrest_object_info& info) const;
    // The text fields before the content; removes the terms found.
    void SearchFields(const vellumcrest_object_info& info, std::vector<std::string>& terms) const;
    // The newest complete version, and whether its content is searched at
    // all (not while it is on its way in or out, nor without a version).
    struct ContentVersion
    {
        std::int64_t object_id = 0;
        std::uint32_t version_id = 0;
        bool searchable = false;
    };
    static ContentVersion ContentOf(const vellumcrest_object_info& info);
    static ContentVersion ContentOf(const vellumcrest_object_summary& summary);
    // Removes the terms whose flag is set.
    static void RemoveFound(const bool* found, std::vector<std::string>& terms);
    // Removes the terms found in the newest complete version's content.
    ContentSearch SearchContent(const ContentVersion& content, const std::atomic<bool>& stop,
                                std::vector<std::string>& terms);

    vc::shell::EnginePort& engine_;
    const PreparedCriteria prepared_;
    const std::uint32_t fetch_mask_;
    const bool content_first_;
    const std::uint32_t content_first_mask_;
    vellumcrest_notification_callback content_progress_ = nullptr;
    std::uintptr_t content_progress_data_ = 0;
};

} // namespace vc::documents::search
