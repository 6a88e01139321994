# Places the major-cities list beside the program, where the location
# choosers look for it.
set(PBF_MAJOR_CITIES_SRC ${CMAKE_SOURCE_DIR}/resources/majorcities.txt)
set(PBF_MAJOR_CITIES_OUT ${CMAKE_BINARY_DIR}/bin/majorcities.txt)
add_custom_command(OUTPUT ${PBF_MAJOR_CITIES_OUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -E copy ${PBF_MAJOR_CITIES_SRC} ${PBF_MAJOR_CITIES_OUT}
  DEPENDS ${PBF_MAJOR_CITIES_SRC}
  COMMENT "Placing majorcities.txt beside the program" VERBATIM)
add_custom_target(major_cities ALL DEPENDS ${PBF_MAJOR_CITIES_OUT})
