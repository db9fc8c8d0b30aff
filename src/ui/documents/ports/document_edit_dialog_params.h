#pragma once
// What the versions dialog and the share-list dialog of the documents are
// handed, and what they hand back. The records own what they carry and free
// it when they go.
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class CDocInterface;
class DocumentVersionsServices;
class QWidget;
class vellumcrest_object_info;
class vellumcrest_object_share_list;
class vellumcrest_share_groups;
class vellumcrest_user_info;
class vellumcrest_user_key_signature;

// The versions of one document (read, and changed in place by the dialog).
struct DocVersionsDlgParams
{
    DocumentVersionsServices* controller = nullptr;
    // Fetched with the versions and their metadata; the dialog changes the
    // versions' metadata objects inside it.
    vellumcrest_object_info* info = nullptr;
    bool read_only = false;
    // The versions whose metadata the dialog changed, in the order it lists them.
    std::vector<std::uint32_t> changed_versions;
    // The oldest version a roll-back removes: it and every newer version go,
    // the versions below it stay. 0: no roll-back.
    std::uint32_t rollback_point = 0;
    QWidget* main_window = nullptr;
};

// The share list of one or more documents.
struct DocSecurityDlgParams
{
    using KeySignatures = std::vector<std::unique_ptr<vellumcrest_user_key_signature>>;

    DocSecurityDlgParams();
    DocSecurityDlgParams(const DocSecurityDlgParams&) = delete;
    DocSecurityDlgParams& operator=(const DocSecurityDlgParams&) = delete;
    ~DocSecurityDlgParams();

    CDocInterface* controller = nullptr;
    std::unique_ptr<vellumcrest_user_info> users;
    std::unique_ptr<vellumcrest_share_groups> share_groups;
    bool read_only = false;
    // 0 one selected document, 1 several selected documents, 2 the documents
    // of one folder, 3 those of a folder and all its sub-folders.
    std::uint32_t edit_mode = 0;
    // The combined list of all the documents, edited in place.
    vellumcrest_object_share_list* share_list = nullptr;
    QWidget* main_window = nullptr;
    // Filled by the dialog when the user signed keys while editing; null: none.
    std::unique_ptr<KeySignatures> key_signatures;
    // Modes 0 and 2: the first document's folder; mode 1: the folder all the
    // documents share (empty when they differ); mode 3: empty.
    QStringList folder_path;
};
