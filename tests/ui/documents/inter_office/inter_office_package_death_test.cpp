// Misuses of the inter-office package by our own code end the program,
// naming the function that caught them.
#include "inter_office_package_fixtures.h"
#include "support/fatal_cases.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace {

// Runs a table of misuses, each a lambda paired with the name of the function that has to report
// it. The lambdas start from a fresh entry made here, so no case depends on what another left
// behind. MakeEntry has already set the header, metadata and private data, so a single further Set
// call is the second one. The lone version has index 0, which makes index 1 the first one out of
// range.
std::unique_ptr<VellumcrestInterOfficeDocument> OneVersion()
{
    return MakeEntry({{InterOfficeVersionFileName(1), false, "First"}});
}

const FatalCase kCases[] = {
    {"header set twice", [] { OneVersion()->SetDocument(std::make_unique<VellumcrestDocument>()); },
     "VellumcrestInterOfficeDocument::SetDocument"},
    {"metadata set twice",
     [] { OneVersion()->SetDocumentMetadata(std::make_unique<VellumcrestDocumentMetadata>()); },
     "VellumcrestInterOfficeDocument::SetDocumentMetadata"},
    {"private data set twice",
     [] { OneVersion()->SetDocumentPrivateData(std::make_unique<VellumcrestDocumentPrivateData>()); },
     "VellumcrestInterOfficeDocument::SetDocumentPrivateData"},
    {"header taken twice",
     [] {
         // The entry is kept in a variable because both calls must reach the same object; calling
         // OneVersion() twice would take from two fresh entries and misuse neither.
         auto entry = OneVersion();
         (void)entry->TakeDocument();
         (void)entry->TakeDocument();
     },
     "VellumcrestInterOfficeDocument::TakeDocument"},
    {"metadata taken twice",
     [] {
         auto entry = OneVersion();
         (void)entry->TakeDocumentMetadata();
         (void)entry->TakeDocumentMetadata();
     },
     "VellumcrestInterOfficeDocument::TakeDocumentMetadata"},
    {"private data taken twice",
     [] {
         auto entry = OneVersion();
         (void)entry->TakeDocumentPrivateData();
         (void)entry->TakeDocumentPrivateData();
     },
     "VellumcrestInterOfficeDocument::TakeDocumentPrivateData"},
    {"header got once taken",
     [] {
         // Reading after a take is its own case: the header has left the entry, so GetDocument has
         // nothing to refer to.
         auto entry = OneVersion();
         (void)entry->TakeDocument();
         (void)entry->GetDocument();
     },
     "VellumcrestInterOfficeDocument::GetDocument"},
    {"version metadata taken twice",
     [] {
         auto entry = OneVersion();
         (void)entry->TakeDocumentVersion(0);
         (void)entry->TakeDocumentVersion(0);
     },
     "VellumcrestInterOfficeDocument::TakeDocumentVersion"},
    {"version metadata taken out of range", [] { (void)OneVersion()->TakeDocumentVersion(1); },
     "VellumcrestInterOfficeDocument::TakeDocumentVersion"},
    {"version file name out of range", [] { (void)OneVersion()->GetDocumentVersionFilename(1); },
     "VellumcrestInterOfficeDocument::GetDocumentVersionFilename"},
    {"delta flag out of range", [] { (void)OneVersion()->GetDocumentVersionDelta(1); },
     "VellumcrestInterOfficeDocument::GetDocumentVersionDelta"},
    {"entry out of range",
     [] {
         // Add takes over the entry, leaving a count of 1, so Get(1) asks for one past the end.
         VellumcrestInterOfficeDocuments package;
         package.Add(OneVersion());
         (void)package.Get(1);
     },
     "VellumcrestInterOfficeDocuments::Get"},
};

TEST(InterOfficePackageDeathTest, MisuseIsFatal)
{
    // The threadsafe style runs the test binary again for the death test instead of going on in a
    // bare fork, so it must be set before the cases run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    expect_fatal_cases(kCases);
}

} // namespace
} // namespace vc::test
