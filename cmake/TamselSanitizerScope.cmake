# In a sanitizer tree (the asan preset) the program's libraries and type plug-ins are instrumented,
# and the test and benchmark programs' own files are not: they are compiled with
# -fno-sanitize=all and linked with the sanitizer runtimes as before. The runtime still watches
# every allocation, free and leak of the whole process, and every access made by the program's
# code; what a test file does itself is not checked. On two cores this takes the tree's build
# from about 25 to about 16 minutes: a test file took 23 s under both sanitizers, 15 s under the
# address sanitizer alone and 9 s without instrumentation.
#
# Those files are told that the runtime is there by TAMSEL_SANITIZER_RUNTIME, as their compiler
# no longer defines __SANITIZE_ADDRESS__ for them. Included from the top CMakeLists.txt after
# every target exists.

if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=([a-z,]*,)?address")
    return()
endif()

tamsel_targets_of_folder(${PROJECT_SOURCE_DIR} tamsel_sanitizer_targets)
foreach(target IN LISTS tamsel_sanitizer_targets)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
        continue()
    endif()
    if(source_dir MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
        target_compile_options(${target} PRIVATE -fno-sanitize=all)
        target_compile_definitions(${target} PRIVATE TAMSEL_SANITIZER_RUNTIME=1)
    endif()
endforeach()
