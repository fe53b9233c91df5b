# Installing: `cmake --install <build> --prefix <prefix>` lays the program out under <prefix> as
# the build tree already does (bin/, lib/tamsel/, lib/tamsel/TypePlugIns/, share/tamsel/), so the
# installed program finds its libraries through the same $ORIGIN-relative RPATHs and its
# plug-ins and resources relative to bin/. The desktop entry and the icon go to their
# freedesktop places. Tests, benchmarks and fuzz targets are never installed.
# Included from the top CMakeLists.txt after src/, so that every target exists.

if(NOT TAMSEL_BUILD_APP)
    return()
endif()

# A target goes to the folder of the build tree it was built in, relative to the build tree, and
# keeps the RPATH it has there.
function(tamsel_install_like_build_tree target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(output_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
        get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    else()
        set(output_dir ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
        get_target_property(dir ${target} LIBRARY_OUTPUT_DIRECTORY)
    endif()
    if(dir)
        set(output_dir ${dir})
    endif()
    file(RELATIVE_PATH destination ${CMAKE_BINARY_DIR} ${output_dir})
    get_target_property(rpath ${target} BUILD_RPATH)
    if(rpath)
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
    endif()
    install(TARGETS ${target}
        RUNTIME DESTINATION ${destination}
        LIBRARY DESTINATION ${destination} NAMELINK_SKIP)
    # A type plug-in's bundle holds its Info.plist next to the module.
    if(type STREQUAL "MODULE_LIBRARY" AND EXISTS ${output_dir}/Info.plist)
        install(FILES ${output_dir}/Info.plist DESTINATION ${destination})
    endif()
endfunction()

get_property(installed_libraries GLOBAL PROPERTY TAMSEL_SHARED_LIBRARIES)
get_property(installed_plugins GLOBAL PROPERTY TAMSEL_BUILT_IN_TYPE_PLUGINS)
foreach(target IN ITEMS tamsel LISTS installed_libraries installed_plugins)
    tamsel_install_like_build_tree(${target})
endforeach()

# Resources: what the build places in share/tamsel (Info.plist, the preview's placeholders).
install(DIRECTORY ${TAMSEL_SHARE_DIR}/ DESTINATION share/tamsel)

# The desktop entry names the program by its installed path (cmake/TamselDesktopEntry.cmake):
# the prefix is the one of the install (`--prefix`, or the package's), known only then.
set(TAMSEL_APP_ID com.quillmarsh.Tamsel)
set(desktop_entry_template ${PROJECT_SOURCE_DIR}/resources/${TAMSEL_APP_ID}.desktop)
set(desktop_entry ${CMAKE_BINARY_DIR}/install/${TAMSEL_APP_ID}.desktop)
install(CODE "
    set(ENTRY_TEMPLATE \"${desktop_entry_template}\")
    set(ENTRY_OUTPUT \"${desktop_entry}\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/TamselDesktopEntry.cmake\")")
install(FILES ${desktop_entry} DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tamsel.svg
    DESTINATION share/icons/hicolor/scalable/apps RENAME ${TAMSEL_APP_ID}.svg)

# The Debian package: `cpack -G DEB` in a build tree (`make package`).
set(CPACK_PACKAGE_NAME tamsel)
set(CPACK_PACKAGE_VENDOR "Quillmarsh")
set(CPACK_PACKAGE_CONTACT "Quillmarsh <${TAMSEL_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keeps libraries of references to your own files")
set(CPACK_PACKAGE_DESCRIPTION
    "Tamsel keeps libraries of references to your own files: lists, smart lists, typed\nattributes and previews, kept in step with the file system.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${TAMSEL_WEBSITE_URL})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillmarsh <${TAMSEL_SUPPORT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
find_program(TAMSEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TAMSEL_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The program's own libraries come with the package.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${TAMSEL_LIB_DIR})
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libqt6core6, libqt6gui6, libqt6widgets6, libqt6network6, libqt6dbus6, libqt6pdf6, libqt6pdfwidgets6, libqt6svg6, libsqlite3-0, libplist3")
endif()
# The platform plug-ins are loaded at run time, not linked. (Debian 12's SVG icon engine comes with
# libqt6svg6, which the program links.)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
include(CPack)
