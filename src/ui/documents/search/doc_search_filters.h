#pragma once
// The document search's criteria as the worker thread reads them (plain
// texts, made on the user-interface thread before the worker starts) and
// the cheap per-document checks, in the order the worker applies them.
#include "ui/documents/pane/doc_search_criteria.h"

#include <cstdint>
#include <string>
#include <vector>

class vellumcrest_object_info;
class VellumcrestDocument;
class VellumcrestDocumentPrivateData;

namespace vc::documents::search {

struct PreparedCriteria
{
    PreparedCriteria(const DocSearchCriteria& criteria, const std::string& current_user);

    // A copy: the worker thread outlives whatever form the criteria came from.
    const DocSearchCriteria criteria;
    // Folded unless the search is case-sensitive.
    std::string status;
    // The user value and the current user's name, both folded: office user
    // names are lower case, so the roles compare names without regard to case.
    std::string user;
    std::string current_user;
    // Empty when the text filter is off or the text has no terms.
    std::vector<std::string> terms;
};

// The parts of the object information the criteria need, and no more.
std::uint32_t DocSearchFetchMask(const DocSearchCriteria& criteria);

// Whether the content alone decides which documents match: the text has
// terms, the content is its only field, and neither the status nor the size
// is asked for. The header and the private data then decide only whether a
// document counts at all, so they are decrypted after the content, for the
// documents it found (or could not search), instead of for every document.
bool ContentDecidesFirst(const PreparedCriteria& prepared);

// The parts fetched before the content when the content decides first.
std::uint32_t DocSearchContentFirstMask(const DocSearchCriteria& criteria);

bool PassesDeleted(const PreparedCriteria& prepared, const VellumcrestDocumentPrivateData& private_data);
bool PassesDate(const PreparedCriteria& prepared, const vellumcrest_object_info& info);
bool PassesStatus(const PreparedCriteria& prepared, const VellumcrestDocument& header);
bool PassesUser(const PreparedCriteria& prepared, const vellumcrest_object_info& info);
bool PassesSize(const PreparedCriteria& prepared, const vellumcrest_object_info& info);

// Local midnight at the start of the day of a time (seconds since 1970).
std::int64_t StartOfLocalDay(std::int64_t time);

} // namespace vc::documents::search
