# The help book: the HTML pages, the project, contents and index of
# resources/help packed into a zip book named after the program and placed
# beside it, where the help controller looks for it.
set(PBF_HELP_DIR ${CMAKE_SOURCE_DIR}/resources/help)
set(PBF_HELP_BOOK ${CMAKE_BINARY_DIR}/bin/Plotbook-Flat.zip)
file(GLOB PBF_HELP_PAGES RELATIVE ${PBF_HELP_DIR} CONFIGURE_DEPENDS ${PBF_HELP_DIR}/*.html)
list(SORT PBF_HELP_PAGES)
set(PBF_HELP_FILES Plotbook-Flat.hhp contents.hhc index.hhk ${PBF_HELP_PAGES})
list(TRANSFORM PBF_HELP_FILES PREPEND ${PBF_HELP_DIR}/ OUTPUT_VARIABLE _pbf_help_deps)
add_custom_command(OUTPUT ${PBF_HELP_BOOK}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PBF_HELP_BOOK}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${PBF_HELP_BOOK} --format=zip ${PBF_HELP_FILES}
  WORKING_DIRECTORY ${PBF_HELP_DIR}
  DEPENDS ${_pbf_help_deps}
  COMMENT "Packing the help book Plotbook-Flat.zip" VERBATIM)
add_custom_target(help_book ALL DEPENDS ${PBF_HELP_BOOK})
if(TARGET Plotbook-Flat)
  add_dependencies(Plotbook-Flat help_book)
endif()
