# Lua 5.1 (Debian's C build) and the tolua++ runtime, and the rule that turns a tolua++ package
# file into binding sources at build time.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
find_library(TOLUA_LIBRARY NAMES tolua++5.1 REQUIRED)
find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
find_program(TOLUA_PROGRAM tolua++5.1 REQUIRED)

if(NOT TARGET Velmo::Lua)
  add_library(Velmo::Lua INTERFACE IMPORTED)
  # tolua++ first: it calls into Lua.
  target_link_libraries(Velmo::Lua INTERFACE ${TOLUA_LIBRARY} PkgConfig::LUA51)
  target_include_directories(Velmo::Lua INTERFACE ${TOLUA_INCLUDE_DIR})
endif()

# velmo_tolua_package(<target> <module> <package file> [HOOKS <generator hooks.lua>]
#                     [HEADERS <headers the package names>...])
# Runs "tolua++5.1 [-L <hooks>] -n <module> -H <module>_bind.h -o <module>_bind.cpp <module>.pkg"
# into the build tree whenever the package, the hooks or one of its headers changes, and compiles
# the output into the target. The hooks file is Lua the generator runs first (its own types and
# error texts). The generated files are never committed; include "<module>_bind.h" from the
# target's build folder for the open function.
function(velmo_tolua_package target module package)
  cmake_parse_arguments(ARG "" "HOOKS" "HEADERS" ${ARGN})
  set(hook_options)
  if(ARG_HOOKS)
    get_filename_component(ARG_HOOKS ${ARG_HOOKS} ABSOLUTE)
    set(hook_options -L ${ARG_HOOKS})
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/tolua)
  set(header ${out_dir}/${module}_bind.h)
  set(source ${out_dir}/${module}_bind.cpp)
  get_filename_component(package ${package} ABSOLUTE)
  add_custom_command(
    OUTPUT ${source} ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${TOLUA_PROGRAM} ${hook_options} -n ${module} -H ${header} -o ${source} ${package}
    DEPENDS ${package} ${ARG_HOOKS} ${ARG_HEADERS}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "tolua++ ${module}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source} ${header})
  target_include_directories(${target} PRIVATE ${out_dir})
  # Generated code: its unused parameters are none of ours to fix, nor the collectors it writes
  # for types that a package only returns by value (their class registers the one in use).
  set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS
                              "-Wno-unused-parameter;-Wno-unused-variable;-Wno-unused-function")
  target_link_libraries(${target} PRIVATE Velmo::Lua)
endfunction()
