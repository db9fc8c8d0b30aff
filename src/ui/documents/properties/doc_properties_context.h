#pragma once
// What the documents controller hands a property page (basic information,
// tasks, notes): the page edits the snapshot's header object (basic
// information) or metadata object (notes, tasks) in place, and on IDOK the
// controller takes that object over. Everything pointed to outlives the
// page; the user snapshot belongs to the caller.
#include <QString>

class CFolderTree;
class DocumentPropertiesServices;
class QWidget;
class vellumcrest_object_info;
class vellumcrest_user_info;

enum DocPropertiesPage : int {
    kDocPropertiesBasic = 0,
    kDocPropertiesTasks = 1,
    kDocPropertiesNotes = 2,
};

// From the current user's permission word 1, 499 or 4095.
enum DocAccessLevel : int {
    kDocAccessReader = 0,
    kDocAccessAuthor = 1,
    kDocAccessManager = 2,
};

struct DocPropertiesContext
{
    int page_kind = kDocPropertiesBasic;
    DocumentPropertiesServices* controller = nullptr;
    // The document as fetched for the page: header (0x100), metadata
    // (0x200), creation (0x1), modification (0x2), the current user's
    // permission (0x8), share list (0x10) and object id.
    vellumcrest_object_info* object_info = nullptr;
    vellumcrest_user_info* user_info = nullptr;
    int access_level = kDocAccessReader;
    bool read_only = false;
    // Basic information: a new name put into the name field at once.
    QString proposed_name;
    // Basic information: a copy of the document folder tree for the folder
    // chooser, which binds it to its own tree control.
    CFolderTree* folder_tree = nullptr;
    QWidget* parent = nullptr;
};
