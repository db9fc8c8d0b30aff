# The spell checker's word list, made at build time from Debian's word lists
# (packages wamerican and wbritish, SCOWL, permissive licence) and embedded in
# vc_ui as the Qt resource ":/vellumcrest/word_list.dat". Nothing generated is
# committed. VC_WORD_LIST_SOURCES names other plain lists (one word a line).
set(VC_WORD_LIST_SOURCES "/usr/share/dict/american-english;/usr/share/dict/british-english"
    CACHE STRING "Plain word lists the spell checker's built-in list is made from")
foreach(list_file IN LISTS VC_WORD_LIST_SOURCES)
  if(NOT EXISTS "${list_file}")
    message(FATAL_ERROR "Word list ${list_file} is missing: install wamerican and wbritish "
                        "(scripts/install-deps.sh) or set VC_WORD_LIST_SOURCES.")
  endif()
endforeach()

add_executable(vc_make_word_list "${CMAKE_CURRENT_LIST_DIR}/make_word_list.cpp")
target_link_libraries(vc_make_word_list PRIVATE ZLIB::ZLIB)

set(VC_WORD_LIST_FILE "${CMAKE_CURRENT_BINARY_DIR}/word_list/word_list.dat")
add_custom_command(OUTPUT "${VC_WORD_LIST_FILE}"
                   COMMAND vc_make_word_list "${VC_WORD_LIST_FILE}" ${VC_WORD_LIST_SOURCES}
                   DEPENDS vc_make_word_list ${VC_WORD_LIST_SOURCES}
                   COMMENT "Making the spell checker's word list"
                   VERBATIM)
set_source_files_properties("${VC_WORD_LIST_FILE}" PROPERTIES GENERATED TRUE)
