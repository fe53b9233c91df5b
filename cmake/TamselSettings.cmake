# One compiler-settings target that every library and program of the project links.
add_library(tamsel_compile_settings INTERFACE)
target_compile_features(tamsel_compile_settings INTERFACE cxx_std_20)
target_compile_options(tamsel_compile_settings INTERFACE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual)
# __FILE__ (GoogleTest's messages, qlm_log) names a source relative to the clone, as ccache's
# base_dir does for the command lines: with the absolute path, each source in a unity batch (which
# includes it by that path) compiled anew in a clone in another folder. ccache leaves the option
# itself out of its hash.
target_compile_options(tamsel_compile_settings INTERFACE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
target_compile_definitions(tamsel_compile_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
# In a unity batch every source but the first counts as an included file, for which GCC warns
# about each type of an anonymous namespace that a member uses.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(tamsel_compile_settings INTERFACE -Wno-subobject-linkage)
endif()
# The trees the project's own people build (the dev, asan and fuzz presets) fail on any warning,
# so that the build stays free of them; the release tree, which users and packagers build with
# compilers of their own, does not, so that a newer compiler's new warning never stops their build.
option(TAMSEL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(TAMSEL_WARNINGS_AS_ERRORS)
    target_compile_options(tamsel_compile_settings INTERFACE -Werror)
endif()
if(TAMSEL_TEST_ASSERTIONS)
    target_compile_definitions(tamsel_compile_settings INTERFACE _GLIBCXX_ASSERTIONS)
endif()
target_include_directories(tamsel_compile_settings INTERFACE ${PROJECT_SOURCE_DIR}/src)

# tamsel_add_shared_library(<name> DIRS <folder>... LINKS ... PRIVATE_LINKS ...)
# A shared library in lib/tamsel made of every source in its folders, found from bin/ and from
# the other libraries through $ORIGIN, and installed there too (cmake/TamselInstall.cmake). A
# layer whose folders hold no source yet is an interface target that passes its links on, so
# that the layers above can name it already.
function(tamsel_add_shared_library name)
    cmake_parse_arguments(ARG "WIDGETS" "" "DIRS;LINKS;PRIVATE_LINKS" ${ARGN})
    set(sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB dir_sources CONFIGURE_DEPENDS
            ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
        list(APPEND sources ${dir_sources})
    endforeach()
    set(cpp_sources ${sources})
    list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
    if(NOT cpp_sources)
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE tamsel_compile_settings ${ARG_LINKS})
        return()
    endif()
    add_library(${name} SHARED ${sources})
    set_property(GLOBAL APPEND PROPERTY TAMSEL_SHARED_LIBRARIES ${name})
    target_link_libraries(${name} PUBLIC tamsel_compile_settings ${ARG_LINKS}
                                  PRIVATE ${ARG_PRIVATE_LINKS})
    set_target_properties(${name} PROPERTIES
        BUILD_RPATH "$ORIGIN"
        AUTOUIC_SEARCH_PATHS "${ARG_DIRS}")
    if(ARG_WIDGETS)
        tamsel_precompile_headers(${name} WIDGETS)
    else()
        tamsel_precompile_headers(${name} CORE)
    endif()
endfunction()

# Precompiled headers: one per target, from cmake/pch/. TAMSEL_PRECOMPILED_HEADERS=OFF builds
# without them, which shows a source that forgot an include.
option(TAMSEL_PRECOMPILED_HEADERS "Precompile the common Qt and standard headers" ON)

# tamsel_precompile_headers(<target> CORE|WIDGETS [TEST])
function(tamsel_precompile_headers target kind)
    if(NOT TAMSEL_PRECOMPILED_HEADERS)
        return()
    endif()
    cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
    set(pch_dir ${PROJECT_SOURCE_DIR}/cmake/pch)
    if(kind STREQUAL "WIDGETS")
        set(headers ${pch_dir}/TamselWidgetsPch.h)
    else()
        set(headers ${pch_dir}/TamselCorePch.h)
    endif()
    if(ARG_TEST)
        list(APPEND headers ${pch_dir}/TamselTestPch.h)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# tamsel_targets_of_folder(<folder> <out>): the targets that <folder> and its subfolders define.
function(tamsel_targets_of_folder folder out)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        tamsel_targets_of_folder(${subfolder} sub_targets)
        list(APPEND targets ${sub_targets})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()
