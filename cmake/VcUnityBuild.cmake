# Unity build: each target compiles its sources in batches, one translation
# unit per batch, so the standard, GoogleTest and Qt headers are parsed once a
# batch instead of once a file. It cuts a clean build to a fraction, which is
# what a fresh clone on a small machine pays.
#
# Names at file scope (anonymous namespaces, static functions, constants) are
# shared within a batch. A file whose local names clash with another file of
# its batch compiles alone: list it in VC_UNITY_ALONE (the compiler names the
# second file of a clash). Adding a file shifts the batches, so a clash can
# surface in files nobody touched; the fix is the same. Files listed here do
# not count in the batches, so a new area's files may also be listed to
# leave the other batches as they were.
option(VC_UNITY "Compile each target's sources in batches (unity build)" ON)
if(VC_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

set(VC_UNITY_ALONE
    src/ui/components/wizard/banner_picture.cpp
    src/ui/components/dialogs/control_commands.cpp
    src/ui/documents/controller/doc_edit_lock.cpp
    src/ui/documents/controller/doc_default_folders.cpp
    src/ui/documents/controller/doc_versions.cpp
    src/ui/documents/controller/doc_sharing.cpp
    src/ui/documents/controller/doc_sharing_command.cpp
    src/ui/documents/controller/doc_export.cpp
    src/ui/documents/controller/doc_export_document.cpp
    src/ui/documents/controller/doc_export_documents.cpp
    src/ui/documents/controller/doc_archive.cpp
    src/ui/documents/controller/export_targets.cpp
    tests/ui/documents/commands/export_test.cpp
    tests/ui/documents/commands/archive_test.cpp
    src/ui/documents/ports/document_edit_dialog_params.cpp
    tests/ui/documents/model/document_objects_vectors_test.cpp
    tests/ui/documents/commands/default_folders_test.cpp
    tests/ui/documents/commands/versions_test.cpp
    tests/ui/documents/commands/sharing_test.cpp
    tests/end_to_end/documents/sharing_versions_over_office_test.cpp
    src/ui/documents/locks/lock_lost.cpp
    src/ui/documents/locks/lock_requests.cpp
    src/ui/documents/locks/objects_unlocked.cpp
    src/ui/documents/locks/override.cpp
    src/ui/documents/locks/undo_check_out.cpp
    tests/ui/documents/locks/lock_lost_test.cpp
    tests/ui/documents/locks/override_test.cpp
    tests/ui/documents/locks/undo_check_out_test.cpp
    tests/ui/documents/locks/undo_rewrite_test.cpp
    tests/end_to_end/documents/locks_over_office_test.cpp
    tests/ui/documents/check_in/check_in_test.cpp
    tests/ui/documents/check_in/objects_modified_test.cpp
    tests/ui/documents/prompts/check_in_dialogs_port_test.cpp
    tests/ui/documents/commands/check_out_test.cpp
    tests/ui/documents/commands/doc_queries_test.cpp
    tests/ui/documents/commands/doc_selection_test.cpp
    tests/ui/documents/commands/objects_locked_test.cpp
    tests/end_to_end/documents/work_with_over_office_test.cpp
    tests/ui/documents/controller/work_files_test.cpp
    tests/ui/documents/controller/work_with_test.cpp
    tests/ui/documents/controller/view_edit_test.cpp
    tests/end_to_end/documents/view_edit_over_office_test.cpp
    src/ui/documents/controller/doc_view_edit.cpp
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
    tests/dialog_layout/backup_dialog_entries.cpp
    src/ui/documents/controller/doc_double_click.cpp
    src/ui/documents/controller/doc_command_stand_ins.cpp
    src/app/main_frame.cpp
    src/ui/documents/check_in/check_in.cpp
    src/ui/documents/check_in/check_in_requests.cpp
    src/ui/documents/check_in/objects_modified.cpp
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
    src/ui/components/treelist/sec_list_tip_wnd.cpp
    src/ui/components/users_tree/users_tree_ctrl.cpp
    src/ui/documents/checksum/checksum_dialog.cpp
    src/ui/documents/checksum/dialog_work_file_checker.cpp
    src/ui/documents/checksum/progress_throttle.cpp
    src/ui/documents/controller/doc_command.cpp
    src/ui/documents/controller/doc_enable_word.cpp
    src/ui/documents/controller/doc_enabling.cpp
    src/ui/documents/controller/doc_interface.cpp
    src/ui/documents/controller/doc_object_queries.cpp
    src/ui/documents/controller/doc_predicates.cpp
    src/ui/documents/controller/doc_session.cpp
    src/ui/documents/controller/doc_session_end.cpp
    src/ui/documents/controller/doc_session_restore.cpp
    src/ui/documents/controller/open_file_checks.cpp
    src/ui/documents/controller/share_list_from_users.cpp
    src/ui/documents/controller/upload_files.cpp
    src/ui/documents/controller/write_to_disk.cpp
    src/ui/documents/pane/doc_list_input.cpp
    src/ui/documents/pane/doc_list_view.cpp
    src/ui/documents/pane/doc_menu.cpp
    src/ui/documents/pane/doc_row_cells.cpp
    src/ui/documents/pane/doc_search_view.cpp
    src/ui/documents/pane/doc_view.cpp
    src/ui/documents/pane/documents_pane_host.cpp
    src/ui/documents/ports/qt_document_dialogs.cpp
    src/ui/documents/ports/unavailable_document_dialogs.cpp
    src/ui/shell/central/new_user_mail.cpp
    src/ui/shell/central/response_dispatch.cpp
    src/ui/shell/central/response_outcomes.cpp
    src/ui/shell/central/working_file_name.cpp
    src/ui/shell/dialogs/version_dialog_base.cpp
    src/ui/components/hyperlink/help_pages.cpp
    src/ui/components/hyperlink/open_page.cpp
    tests/app/help_pages_test.cpp
    tests/ui/components/hyperlink/help_pages_test.cpp
    tests/end_to_end/program_documents/help_test.cpp
    src/ui/shell/secure_delete/secure_remove_directory.cpp
    tests/app/trace_log_file_test.cpp
    tests/ui/documents/controller/doc_document_queries_test.cpp
    tests/ui/documents/controller/doc_enable_word_test.cpp
    tests/ui/documents/controller/doc_enabling_over_office_test.cpp
    tests/ui/documents/controller/doc_enabling_test.cpp
    tests/ui/documents/controller/doc_filters_test.cpp
    tests/ui/documents/controller/doc_rows_test.cpp
    tests/ui/documents/controller/doc_session_over_office_test.cpp
    tests/ui/documents/controller/doc_session_test.cpp
    tests/end_to_end/version_uploads_test.cpp
    # Added with the bulk read of summaries; alone, it leaves the batches as they were.
    tests/engine/database/object_summaries_test.cpp
    tests/ui/backup/jobs/backup_job_due_test.cpp
    tests/ui/backup/jobs/backup_job_run_report_test.cpp
    tests/ui/backup/jobs/backup_job_texts_test.cpp
    tests/ui/backup/jobs/backup_job_vectors_test.cpp
    tests/ui/backup/iterator/file_iterator_store_path_test.cpp
    tests/ui/backup/iterator/file_iterator_stored_test.cpp
    tests/ui/backup/iterator/file_iterator_walk_test.cpp
    tests/ui/backup/state/backup_state_test.cpp
    tests/ui/backup/pane/backup_list_view_test.cpp
    tests/app/backup_pane_wiring_test.cpp
    tests/ui/components/dialogs/wizard_sheet_test.cpp
    tests/ui/components/hyperlink/hyperlink_test.cpp
    tests/ui/documents/create_wizard/create_wiz_dlg_death_test.cpp
    tests/ui/documents/create_wizard/create_wiz_dlg_test.cpp
    tests/ui/documents/create_wizard/create_wiz_names_test.cpp
    tests/ui/documents/create_wizard/create_wiz_port_test.cpp
    tests/ui/documents/create_wizard/create_wiz_share_test.cpp
    tests/ui/components/notifier/taskbar_notifier_test.cpp
    tests/ui/components/rich_edit/secure_rich_edit_test.cpp
    tests/ui/components/secure_input/obfuscated_edit_test.cpp
    tests/ui/components/treelist/list_input_test.cpp
    tests/ui/components/treelist/list_model_test.cpp
    tests/ui/components/treelist/list_scrolling_test.cpp
    tests/ui/components/treelist/tree_styles_test.cpp
    tests/ui/components/warnings/custom_text_test.cpp
    tests/ui/documents/checksum/checksum_dialog_test.cpp
    tests/ui/documents/controller/doc_interface_test.cpp
    tests/ui/security/office_options_vectors_test.cpp
    tests/ui/shell/central/working_file_name_test.cpp
    tests/ui/shell/connect/connect_validation_test.cpp
    src/ui/components/dialogs/dialog_placement.cpp
    tests/ui/components/dialogs/dialog_placement_test.cpp
    tests/end_to_end/program_documents/dialog_placement_test.cpp
    src/ui/components/shell/desktop_handlers.cpp
    tests/end_to_end/program_documents/opening_and_menus_test.cpp
    src/ui/components/shell/process_launcher.cpp
    src/ui/components/shell/copy_file_no_follow.cpp
    src/ui/documents/controller/compare_file_names.cpp
    src/ui/documents/controller/doc_compare.cpp
    src/ui/documents/controller/doc_show_differences.cpp
    tests/ui/components/shell/process_launcher_test.cpp
    tests/ui/components/shell/copy_file_no_follow_test.cpp
    tests/ui/documents/controller/compare_changes_test.cpp
    tests/end_to_end/documents/compare_over_office_test.cpp
    src/ui/chat/model/chat_orphan.cpp
    src/ui/chat/model/chat_state_info.cpp
    src/ui/chat/model/vellumcrest_chat.cpp
    src/ui/chat/state/chat_state.cpp
    src/ui/chat/state/stored_chat_log.cpp
    src/ui/chat/panes/compose_pane.cpp
    src/ui/chat/panes/header_pane.cpp
    src/ui/chat/panes/log_pane.cpp
    src/ui/chat/panes/presence_images.cpp
    tests/ui/chat/chat_objects_vectors_test.cpp
    tests/ui/chat/chat_state_test.cpp
    tests/ui/chat/chat_panes_test.cpp
    tests/ui/chat/chat_over_office_test.cpp
    tests/ui/components/rtf/rtf_reader_test.cpp
    src/ui/messages/window/msg_lockout_view.cpp
    src/ui/chat/window/chat_exit_dialog.cpp
    src/ui/chat/window/chat_frame.cpp
    src/ui/chat/controller/chat_interface.cpp
    tests/ui/messages/window/msg_lockout_view_test.cpp
    tests/ui/chat/chat_interface_test.cpp
    tests/ui/chat/chat_frame_test.cpp
    tests/ui/chat/chat_window_over_office_test.cpp
    src/ui/messages/controller/message_creation_entry.cpp
    src/ui/messages/controller/message_archive_rtf.cpp
    src/ui/messages/controller/msg_archive.cpp
    src/ui/messages/controller/msg_receipts.cpp
    src/ui/messages/controller/msg_recovery_notices.cpp
    src/ui/messages/controller/msg_welcome.cpp
    src/ui/messages/controller/system_message_record.cpp
    src/ui/messages/controller/system_message_rules.cpp
    src/ui/messages/prompts/mark_hidden_msg_confirm_dialog.cpp
    src/ui/messages/prompts/message_flag_dialog.cpp
    src/ui/messages/prompts/msg_archive_choice_dlg.cpp
    tests/ui/messages/controller/message_creation_entry_test.cpp
    tests/ui/messages/controller/message_archive_rtf_test.cpp
    tests/ui/messages/controller/msg_archive_test.cpp
    tests/ui/messages/controller/msg_system_messages_test.cpp
    tests/ui/messages/controller/system_messages_over_office_test.cpp
    src/ui/messages/mail/mail_program_process.cpp
    tests/ui/messages/mail/tcp_smtp_channel_test.cpp
    src/ui/documents/controller/compare_program.cpp
    src/ui/components/hyperlink/site_link.cpp
    src/app/fatal_report_notice.cpp
    tests/app/fatal_report_notice_test.cpp
    tests/app/not_there_yet_test.cpp
    # Dialogs that grow to their texts at the font in use.
    src/ui/components/dialogs/column_headings.cpp
    src/ui/components/dialogs/placed_controls.cpp
    src/ui/components/dialogs/scrolled_content.cpp
    src/ui/components/dialogs/text_room.cpp
    # Added with the messages at scale; alone, they leave the batches as they were.
    src/ui/components/event_loop/once_per_turn.cpp
    src/ui/components/rich_edit/fixed_pitch_font.cpp
    src/ui/messages/window/msg_window_events.cpp
    tests/ui/components/rich_edit/fixed_pitch_font_test.cpp
    src/ui/shell/secure_delete/secure_wipe_prng.cpp
    src/ui/shell/secure_delete/wipe_file_name.cpp
    src/ui/shell/secure_delete/secure_file_wipe.cpp
    src/ui/components/shell/overwrite_reach.cpp
    tests/ui/shell/secure_delete/secure_wipe_prng_test.cpp
    tests/ui/shell/secure_delete/secure_file_wipe_test.cpp
    tests/ui/shell/secure_delete/wipe_file_name_test.cpp
    tests/ui/components/shell/overwrite_reach_test.cpp)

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
