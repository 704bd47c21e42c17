# Read by CTest when it starts (see sparkbench_test_suite): lists the fixtures of a built GUI
# suite and adds one test per fixture, each run on an X server of its own, so `ctest -j` runs
# the fixtures of one suite side by side. Expects SUITE, SUITE_EXE, XVFB_RUN, TIMEOUT
# and PORT_FIXTURES. CTest reads it with the oldest policies; include() keeps this setting here.
cmake_policy(VERSION 3.25)
if(NOT EXISTS "${SUITE_EXE}")
  add_test("${SUITE}.NOT_BUILT" "${SUITE_EXE}")
  return()
endif()
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND "${SUITE_EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listed TIMEOUT 120)
if(NOT listed EQUAL 0)
  # A test that fails with what the listing said, so the suite can never be silently skipped.
  string(REPLACE "\n" " " said "${listing_errors} ${listing}")
  add_test("${SUITE}.LISTING_FAILED" sh -c "echo '${SUITE_EXE} --gtest_list_tests: ${listed}' >&2; exit 1")
  return()
endif()
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(fixtures "")
foreach(line IN LISTS lines)
  # "Fixture." or "Instance/Fixture.  # TypeParam = ...": the tests themselves are indented.
  if(line MATCHES "^([^ ]+)\\.(  #.*)?$")
    set(fixture "${CMAKE_MATCH_1}")
    if(NOT fixture MATCHES "^DISABLED_")
      list(APPEND fixtures "${fixture}")
    endif()
  endif()
endforeach()
if(NOT fixtures)
  add_test("${SUITE}.NO_FIXTURES" sh -c "echo '${SUITE_EXE} lists no tests' >&2; exit 1")
  return()
endif()
foreach(fixture IN LISTS fixtures)
  set(name "${SUITE}.${fixture}")
  add_test("${name}" "${XVFB_RUN}" "${SUITE_EXE}" "--gtest_filter=${fixture}.*")
  # GTK and fontconfig keep caches for the life of the process; leak reports there are noise.
  # A fixture takes seconds where a unit test takes milliseconds: a run without timings of its
  # own (a fresh clone) starts the fixtures first and ends with the quick tests.
  set_tests_properties("${name}" PROPERTIES TIMEOUT "${TIMEOUT}" LABELS gui
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" COST 100)
  list(FIND PORT_FIXTURES "${fixture}" port_fixture)
  if(port_fixture GREATER -1)
    # They run one at a time, so they start first: the others fill the remaining slots
    # meanwhile instead of leaving them idle behind the last of these.
    set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK loopback-ports COST 1000)
  endif()
endforeach()
