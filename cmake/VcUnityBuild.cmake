# Unity build: each target compiles its sources in batches, one translation
# unit per batch, so the standard, GoogleTest and Qt headers are parsed once a
# batch instead of once a file. It cuts a clean build to a fraction, which is
# what a fresh clone on a small machine pays.
#
# Names at file scope (anonymous namespaces, static functions, constants) are
# shared within a batch, so a file's local names must not clash with those of
# another file of its batch: name them after their file, or put a test file's
# helpers in a namespace named after the file (the compiler names the second
# file of a clash). Adding a file shifts the batches, so a clash can surface in
# files nobody touched; the fix is the same. A file listed in VC_UNITY_ALONE
# compiles alone and parses every header again, which each clean build pays:
# the list holds only files of areas still being changed.
option(VC_UNITY "Compile each target's sources in batches (unity build)" ON)
if(VC_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

set(VC_UNITY_ALONE
    src/ui/documents/ports/document_edit_dialog_params.cpp
    src/ui/backup/dialogs/backup_banner.cpp
    src/ui/backup/dialogs/backup_dialog_prompter.cpp
    src/ui/backup/dialogs/backup_job_name_validator.cpp
    src/ui/backup/dialogs/backup_job_wiz_dlg.cpp
    src/ui/backup/dialogs/backup_job_wiz_page.cpp
    src/ui/backup/dialogs/backup_job_wiz_page_files.cpp
    src/ui/backup/dialogs/backup_job_wiz_page_schedule.cpp
    src/ui/backup/dialogs/backup_list_dialog.cpp
    src/ui/backup/dialogs/backup_report_details_dlg.cpp
    src/ui/backup/dialogs/backup_report_dlg.cpp
    tests/ui/backup/dialogs/backup_job_wizard_test.cpp
    tests/ui/backup/dialogs/backup_report_dlg_test.cpp
    src/ui/backup/jobs/backup_job.cpp
    src/ui/backup/jobs/backup_job_metadata.cpp
    src/ui/backup/jobs/backup_job_run_report.cpp
    src/ui/backup/jobs/backup_job_run_report_texts.cpp
    src/ui/backup/jobs/backup_job_schedule.cpp
    src/ui/backup/jobs/backup_schedule_calendar.cpp
    src/ui/backup/iterator/file_walk.cpp
    src/ui/backup/iterator/path_block.cpp
    src/ui/backup/iterator/vellumcrest_file_iterator.cpp
    src/ui/backup/state/backup_state.cpp
    src/ui/backup/pane/backup_list_view.cpp
    src/ui/backup/pane/backup_menu.cpp
    src/ui/backup/pane/backup_view.cpp
    src/ui/backup/archive/archive_crypto.cpp
    src/ui/backup/archive/archive_layout.cpp
    src/ui/backup/archive/archive_random.cpp
    src/ui/backup/archive/build_password_archive.cpp
    src/ui/backup/archive/file_archive.cpp
    src/ui/documents/ports/qt_document_dialogs.cpp
    src/ui/documents/ports/unavailable_document_dialogs.cpp
    src/ui/shell/secure_delete/secure_remove_directory.cpp
    tests/ui/backup/jobs/backup_job_due_test.cpp
    tests/ui/backup/jobs/backup_job_run_report_test.cpp
    tests/ui/backup/jobs/backup_job_texts_test.cpp
    tests/ui/backup/jobs/backup_job_vectors_test.cpp
    tests/ui/backup/iterator/file_iterator_store_path_test.cpp
    tests/ui/backup/iterator/file_iterator_stored_test.cpp
    tests/ui/backup/iterator/file_iterator_walk_test.cpp
    tests/ui/backup/state/backup_state_test.cpp
    tests/ui/backup/pane/backup_list_view_test.cpp
    src/ui/shell/secure_delete/secure_wipe_prng.cpp
    src/ui/shell/secure_delete/wipe_file_name.cpp
    src/ui/shell/secure_delete/secure_file_wipe.cpp
    tests/ui/shell/secure_delete/secure_wipe_prng_test.cpp
    tests/ui/shell/secure_delete/secure_file_wipe_test.cpp
    tests/ui/shell/secure_delete/wipe_file_name_test.cpp)

# Every folder of the build below (and with) the given one.
function(vc_build_folders out folder)
  set(result "${folder}")
  get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    vc_build_folders(below "${child}")
    list(APPEND result ${below})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Marks the listed files in every folder of the build (a source file's
# properties belong to the folder whose targets use it); called once all
# folders are added.
function(vc_unity_apply_exclusions)
  if(NOT VC_UNITY OR NOT VC_UNITY_ALONE)
    return()
  endif()
  set(files)
  foreach(file IN LISTS VC_UNITY_ALONE)
    list(APPEND files "${PROJECT_SOURCE_DIR}/${file}")
  endforeach()
  vc_build_folders(folders "${PROJECT_SOURCE_DIR}")
  set_source_files_properties(${files} DIRECTORY ${folders} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
