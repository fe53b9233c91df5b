# tamsel_add_type_plugin(<target>
#     BUNDLE <name>                the folder <name>.tqtype, holding the module <name>.so
#     SOURCES <file>...
#     [IDENTIFIER <identifier>]    CFBundleIdentifier: the type identifier of attributes.plist
#     [PRINCIPAL_CLASS <class>]    NSPrincipalClass: the class named in Q_PLUGIN_METADATA
#     [DISPLAY_NAME <name>]        CFBundleName, <name> when not given
#     [DESTINATION <folder>]       where the bundle goes, ${TAMSEL_PLUGIN_DIR} when not given
#     [INFO_PLIST <file>]          copied as the Info.plist instead of the generated one
#     [NO_INFO_PLIST]              a bundle without Info.plist
#     [LINKS <target>...])
#
# A type plug-in is a QPluginLoader MODULE in a folder of its own, next to the Info.plist that
# names it:
#     <DESTINATION>/<name>.tqtype/Info.plist
#     <DESTINATION>/<name>.tqtype/<name>.so
# It links the shared libraries of lib/tamsel/ (tamsel_storage and what that links), found
# through an RPATH relative to the bundle, so that it shares the executable's one copy of every
# singleton. The tests use INFO_PLIST, NO_INFO_PLIST and DESTINATION to build broken bundles in
# the test tree.
set(TAMSEL_TYPE_PLUGIN_INFO_PLIST_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/TypePlugIn-Info.plist.in)

function(tamsel_add_type_plugin target)
    cmake_parse_arguments(ARG "NO_INFO_PLIST"
        "BUNDLE;IDENTIFIER;PRINCIPAL_CLASS;DISPLAY_NAME;DESTINATION;INFO_PLIST" "SOURCES;LINKS"
        ${ARGN})
    if(NOT ARG_BUNDLE OR NOT ARG_SOURCES)
        message(FATAL_ERROR "tamsel_add_type_plugin(${target}): BUNDLE and SOURCES are required")
    endif()
    if(NOT ARG_DESTINATION)
        set(ARG_DESTINATION ${TAMSEL_PLUGIN_DIR})
    endif()
    if(NOT ARG_DISPLAY_NAME)
        set(ARG_DISPLAY_NAME ${ARG_BUNDLE})
    endif()
    set(bundle_dir ${ARG_DESTINATION}/${ARG_BUNDLE}.tqtype)
    set(module_name ${ARG_BUNDLE}.so)

    add_library(${target} MODULE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE tamsel_compile_settings tamsel_storage ${ARG_LINKS})
    file(RELATIVE_PATH to_libraries ${bundle_dir} ${TAMSEL_LIB_DIR})
    string(REGEX REPLACE "/$" "" to_libraries "${to_libraries}")
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${ARG_BUNDLE}
        SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${bundle_dir}
        BUILD_RPATH "$ORIGIN/${to_libraries}")

    if(ARG_NO_INFO_PLIST)
        file(REMOVE ${bundle_dir}/Info.plist)
    elseif(ARG_INFO_PLIST)
        configure_file(${ARG_INFO_PLIST} ${bundle_dir}/Info.plist COPYONLY)
    else()
        if(NOT ARG_IDENTIFIER OR NOT ARG_PRINCIPAL_CLASS)
            message(FATAL_ERROR
                "tamsel_add_type_plugin(${target}): IDENTIFIER and PRINCIPAL_CLASS are required")
        endif()
        set(TYPE_PLUGIN_EXECUTABLE ${module_name})
        set(TYPE_PLUGIN_IDENTIFIER ${ARG_IDENTIFIER})
        set(TYPE_PLUGIN_NAME ${ARG_DISPLAY_NAME})
        set(TYPE_PLUGIN_PRINCIPAL_CLASS ${ARG_PRINCIPAL_CLASS})
        configure_file(${TAMSEL_TYPE_PLUGIN_INFO_PLIST_TEMPLATE} ${bundle_dir}/Info.plist @ONLY)
    endif()
endfunction()
