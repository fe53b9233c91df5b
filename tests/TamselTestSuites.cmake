# Read by ctest, not by the build: adds one test per GoogleTest suite of a test program, named
# <prefix><suite>, that runs the suite's cases in one process. Starting a test program under the
# sanitizers costs about half a second (the sanitizer runtime, the shared libraries, the
# application object), which one process per case paid more than 700 times; the cases of a suite
# share a fixture and nothing else of their process's state relies on being alone, and every
# suite still gets a fresh process with a private folder of its own (tests/support/TestMain.cpp).
#
# Set by the file that includes this one: TAMSEL_TEST_PROGRAM, TAMSEL_TEST_PREFIX,
# TAMSEL_TEST_RESULTS_DIR.
if(NOT EXISTS "${TAMSEL_TEST_PROGRAM}")
    add_test("${TAMSEL_TEST_PREFIX}NOT_BUILT" "${TAMSEL_TEST_PROGRAM}")
    return()
endif()

set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
    COMMAND "${TAMSEL_TEST_PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result
    TIMEOUT 120)
if(NOT listing_result EQUAL 0)
    # The program cannot even list its tests: one test that runs it, so that ctest shows why.
    add_test("${TAMSEL_TEST_PREFIX}LISTING_FAILED" "${TAMSEL_TEST_PROGRAM}" --gtest_list_tests)
    return()
endif()

# Suite lines start at the first column and end in "." (a comment may follow: "  # TypeParam =
# ..."); case lines are indented.
string(REGEX MATCHALL "(^|\n)[^ \n#][^ \n]*\\." suite_lines "${listing}")
foreach(line IN LISTS suite_lines)
    string(STRIP "${line}" suite)
    string(REGEX REPLACE "\\.$" "" suite "${suite}")
    add_test("${TAMSEL_TEST_PREFIX}${suite}" "${TAMSEL_TEST_PROGRAM}" "--gtest_filter=${suite}.*")
    string(REPLACE "/" "_" results_name "${TAMSEL_TEST_PREFIX}${suite}")
    # Each suite's results in a file of its own, from which scripts/skipped-tests.sh lists the
    # cases that skipped: ctest counts a suite whose cases all skipped as passed.
    set_tests_properties("${TAMSEL_TEST_PREFIX}${suite}" PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_OUTPUT=xml:${TAMSEL_TEST_RESULTS_DIR}/${results_name}.xml")
endforeach()
