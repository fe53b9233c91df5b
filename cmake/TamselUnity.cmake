# The sanitizer and fuzz trees build with CMake's unity build (CMAKE_UNITY_BUILD in their presets;
# the fuzz tree's libraries built in 121 s on two cores where file by file took 184 s): the
# sources of each library and plug-in are compiled in batches of CMAKE_UNITY_BUILD_BATCH_SIZE
# files, in the order of their folders. 16, because for 32 sources of tamsel_ui the compiler took
# 350 s of processor time file by file, 105 s in batches of 8, 89 s of 16 and 73 s of 32, and a
# batch of 32 makes the rebuild after a change to one of its files twice as long. The dev tree
# builds file by file, so that a missing include still shows there.
#
# The test programs' files go in batches of 8: a batch's files share the parsing of GoogleTest and
# Qt and the code of every template they instantiate, which each file alone compiled again. Their
# helpers have short names, and a test file whose helper's name or alias another test file of its
# program uses too is compiled alone (TAMSEL_UNITY_SKIP_TESTS); a clash shows as an error of the
# unity build (a redefinition, an ambiguous call, a member its alias lacks).
#
# Sources that cannot share a batch are compiled alone: those with a name of their own (in an
# anonymous namespace, or static) that another file of the batch defines too, and those with an
# overload of such a name, which a call in the later file could silently pick instead of its
# own. They are named by file name, so that the list holds when a file moves to another folder.
# Included from the top CMakeLists.txt after every target exists.

if(NOT CMAKE_UNITY_BUILD)
    return()
endif()

set(TAMSEL_UNITY_SKIP
    # platform
    Bookmark.cpp            # encode, decode, parentOf (FileSystem.cpp, FilePresenter.cpp)
    FilePresenter.cpp       # parentOf (FileSystem.cpp)
    SingleInstance.cpp      # Kind, encode, decode (PropertyList.cpp, FileSystem.cpp)
    SequentialArchive.cpp   # readArray (PropertyList.cpp)
    KeyedArchive.cpp        # readBigEndian, an overload of PropertyList.cpp's
    WindowEvents.cpp        # hostOf, an overload of Sheet.cpp's
    # storage
    ArrayQLMContainStrings.cpp              # setIndex (ArrayArray.cpp)
    TVKFileSystemAttributes.cpp             # utcOrNull (TVKItem.cpp)
    TVKInnerLibrarySQLiteBookmarksFileWeakHelper.cpp    # Helper, quotedIdentifier
    TVKInnerLibrarySQLiteItemsFileWeakHelper.cpp        # Helper, quotedIdentifier, isNil
    TVKSQLiteFileStatements.cpp             # isNil, beside the items columns' own
    TVKLibraryPreferencesFileFacade.cpp     # damagedValueMessage
    TVKStartupLibrariesFileGlobal.cpp       # fileName, warnUnreadableFile
    # views, sheets and the library's controllers
    TVKListExtraDelegate.cpp                # identifierOfColumn, an overload of TVKListDelegate.cpp's
    TVKLibraryWindowControllerImport.cpp    # innerOf, an overload of TVKLibraryWindowCommandsInterface.cpp's
    TVKListTableHeaderView.cpp              # kTopLineSampleRow
    TVKFoldersSheetWindowController.cpp     # viewOfRow
    TVKTypesSheetNotificationObserver.cpp   # kNewTypeGroupName
)

# Test files with a helper name that another test file of their program defines too.
set(TAMSEL_UNITY_SKIP_TESTS
    TVKDictionaryFileHelperTest.cpp
    ArrayStringsTest.cpp
    FileSystemTest.cpp
    KeyedArchiveTest.cpp
    SheetTest.cpp
    TVKAppLevelOpenLibrariesTest.cpp
    TVKComparisonItemFiltersTest.cpp
    TVKInnerLibraryAttributesFileWeakHelperTest.cpp
    TVKInnerLibraryMiscItemWeakHelperTest.cpp
    TVKInnerLibrarySQLiteItemsFileWeakHelperTest.cpp
    TVKInnerLibraryTypesHelperTest.cpp
    TVKItemTest.cpp
    TVKLeaveMoveCopyWindowControllerTest.cpp
    TVKLibraryInfoFileFacadeTest.cpp
    TVKLibraryPreferencesFileFacadeTest.cpp
    TVKListNameSyncTest.cpp
    TVKListTableViewTrackingAreaOwnerTest.cpp
    TVKOldTamselMigratorTest.cpp
    TVKOldTamselSemiPredicateTest.cpp
    TVKOldTamselStoreTest.cpp
    TVKSmartListSheetRowModelTest.cpp
    TVKSmartListSheetTypeComparisonRightViewControllerTest.cpp
    TVKStartupLibrariesFileGlobalTest.cpp
    TVKTypeItemFilterTest.cpp
    TVKTypesSheetWindowControllerTest.cpp
    UpdaterTest.cpp
    WindowQLMSheetScreenFitTest.cpp
)

tamsel_targets_of_folder(${PROJECT_SOURCE_DIR} all_targets)
foreach(target IN LISTS all_targets)
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(source_dir MATCHES "^${PROJECT_SOURCE_DIR}/tests(/|$)")
        set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE 8)
    endif()
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
        continue()
    endif()
    foreach(source IN LISTS sources)
        get_filename_component(name ${source} NAME)
        if(name IN_LIST TAMSEL_UNITY_SKIP OR name IN_LIST TAMSEL_UNITY_SKIP_TESTS)
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
            set_source_files_properties(${path} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endforeach()
