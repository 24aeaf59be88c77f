# vorlix_add_program_module(NAME SOURCES...)
# A module the program loads at its first use rather than at its start: the shared library
# libvorlix-NAME (target vorlix_NAME), beside the program in a build and in the program's library
# folder when installed, the two places platform/ProgramModule looks for it.
function(vorlix_add_program_module name)
  set(target vorlix_${name})
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME vorlix-${name}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  install(TARGETS ${target}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vorlix COMPONENT vorlix
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT vorlix)
endfunction()
