# What every target of the project shares: its warnings, and the shape of a library.

# karometto_warnings: the compiler warnings of every target of the project (libraries,
# programs, helpers, tests); errors with KAROMETTO_WERROR. Linked privately, so that it
# never reaches a user's own targets.
add_library(karometto_warnings INTERFACE)
set_target_properties(karometto_warnings PROPERTIES EXPORT_NAME warnings)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(karometto_warnings INTERFACE -Wall -Wextra -Wpedantic
                         $<$<BOOL:${KAROMETTO_WERROR}>:-Werror>)
endif()
# GCC 12 warns of overlapping copies inside std::string's operator+ where there are none
# (GCC bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(karometto_warnings INTERFACE -Wno-restrict)
endif()
if(KAROMETTO_INSTALL)
  install(TARGETS karometto_warnings EXPORT karomettoTargets)
endif()

# karometto_library(<name> SOURCES <files...> [LINK <libraries...>])
# A static library of the project in the folder <name>/: its public headers, the manual of
# the library, lie in <name>/include/<name>/ and are its users' only include folder
# (installed as include/karometto/<name>/, so that "#include \"<name>/X.h\"" works both
# ways); the headers beside its sources are internal, reached by the project's own targets
# through the project's root.
function(karometto_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(karometto::${name} ALIAS ${name})
  target_include_directories(${name}
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/karometto>
    PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE karometto_warnings)
  target_compile_features(${name} PUBLIC cxx_std_20)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(KAROMETTO_INSTALL)
    install(TARGETS ${name} EXPORT karomettoTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/karometto FILES_MATCHING PATTERN "*.h")
  endif()
endfunction()

# karometto_internal(<target>): a target of the project's own (a program, a test) that may
# use the libraries' internal headers and has the project's warnings.
function(karometto_internal target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE karometto_warnings)
endfunction()
