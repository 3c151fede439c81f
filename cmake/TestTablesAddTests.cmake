# Run at build time by ptgx_discover_tests (TestTables.cmake): lists the tests of one
# GoogleTest executable and writes the ctest file that adds them. A plain test is one ctest
# case; a table (every row of one value-parameterized test) is one ctest case run in one
# process, unless its name matches ONE_PER_ROW, whose rows are costly enough to want
# ctest's parallelism. LABEL_RULES is a list of "REGEX=LABEL" items applied to the ctest
# names.
cmake_minimum_required(VERSION 3.22)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "[" "__PTGX_OSB__" listing "${listing}")
string(REPLACE "]" "__PTGX_CSB__" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(script "")
set(seen_tables "")
set(suite "")

function(ptgx_quote out text)
  string(REPLACE "__PTGX_OSB__" "[" text "${text}")
  string(REPLACE "__PTGX_CSB__" "]" text "${text}")
  set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

macro(ptgx_emit ctest_name filter is_table)
  ptgx_quote(quoted_name "${ctest_name}")
  ptgx_quote(quoted_filter "--gtest_filter=${filter}")
  string(APPEND script "add_test(${quoted_name} [==[${TEST_EXECUTABLE}]==] ${quoted_filter})\n")
  set(labels ${BASE_LABELS})
  foreach(rule IN LISTS LABEL_RULES)
    string(REGEX MATCH "^(.*)=([^=]*)$" _ "${rule}")
    set(rule_pattern "${CMAKE_MATCH_1}")
    set(rule_label "${CMAKE_MATCH_2}")
    if("${ctest_name}" MATCHES "${rule_pattern}")
      list(APPEND labels "${rule_label}")
    endif()
  endforeach()
  set(properties "WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]")
  if(${is_table})
    # A filter that selects nothing would pass: a table must run rows.
    string(APPEND properties " FAIL_REGULAR_EXPRESSION [==[\\[  PASSED  \\] 0 tests]==]")
  else()
    # A table's process reports a skipped row among passed ones; only a lone case may be
    # counted as skipped.
    string(APPEND properties " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  endif()
  if(labels)
    string(JOIN "\\;" label_text ${labels})
    string(APPEND properties " LABELS [==[${label_text}]==]")
  endif()
  if(TEST_ENVIRONMENT)
    string(JOIN "\\;" environment_text ${TEST_ENVIRONMENT})
    string(APPEND properties " ENVIRONMENT [==[${environment_text}]==]")
  endif()
  string(APPEND script "set_tests_properties(${quoted_name} PROPERTIES ${properties})\n")
endmacro()

foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line MATCHES "^Running main")
    continue()
  endif()
  if(NOT line MATCHES "^  ")
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    continue()
  endif()
  string(STRIP "${line}" test)
  string(REGEX REPLACE " +#.*" "" test "${test}")
  if(test MATCHES "^([^/]+)/.+$")
    # Kept apart: the MATCHES below clears CMAKE_MATCH_1 (if() evaluates every operand).
    set(table_test "${CMAKE_MATCH_1}")
    set(table "${TEST_PREFIX}${suite}.${table_test}")
    if(ONE_PER_ROW AND table MATCHES "${ONE_PER_ROW}")
      ptgx_emit("${TEST_PREFIX}${suite}.${test}" "${suite}.${test}" FALSE)
    elseif(NOT table IN_LIST seen_tables)
      list(APPEND seen_tables "${table}")
      ptgx_emit("${table}" "${suite}.${table_test}/*" TRUE)
    endif()
  else()
    ptgx_emit("${TEST_PREFIX}${suite}.${test}" "${suite}.${test}" FALSE)
  endif()
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
