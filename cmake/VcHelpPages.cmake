# The program's help pages (docs/help/) travel with the program: the build
# copies them into a "help" folder beside every program that shows them (the
# program, and the test programs that run it), and the install puts them in
# the data folder, where the program finds them from its own folder.
include(GNUInstallDirs)

file(GLOB VC_HELP_PAGES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/help/*")
list(SORT VC_HELP_PAGES)

# The installed pages' folder as seen from the installed program's folder.
set(VC_HELP_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/vellumcrest/help")
file(RELATIVE_PATH VC_INSTALLED_HELP_FOLDER "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/vellumcrest/help")

# vc_help_pages_beside(<name> <folder> <targets...>): a target <name> that
# keeps <folder>/help a copy of the pages, built before the targets.
function(vc_help_pages_beside name folder)
  set(copies "")
  foreach(page IN LISTS VC_HELP_PAGES)
    get_filename_component(page_name "${page}" NAME)
    set(copy "${folder}/help/${page_name}")
    add_custom_command(OUTPUT "${copy}" COMMAND ${CMAKE_COMMAND} -E copy_if_different "${page}" "${copy}"
                       DEPENDS "${page}" VERBATIM)
    list(APPEND copies "${copy}")
  endforeach()
  add_custom_target(${name} DEPENDS ${copies})
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      add_dependencies(${target} ${name})
    endif()
  endforeach()
endfunction()
