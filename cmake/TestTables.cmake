# ptgx_discover_tests(TARGET [PREFIX P] [LABELS L...] [ONE_PER_ROW REGEX]
#                     [LABEL_RULES "REGEX=LABEL"...] [ENVIRONMENT VAR=VALUE...])
# Adds the GoogleTest cases of TARGET to ctest after each build, as gtest_discover_tests
# does, but runs each table (all rows of one value-parameterized test) in one process:
# starting a process per row costs far more than most rows do.
set(PTGX_TEST_TABLES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/TestTablesAddTests.cmake")

function(ptgx_discover_tests target)
  cmake_parse_arguments(D "" "PREFIX;ONE_PER_ROW" "LABELS;LABEL_RULES;ENVIRONMENT" ${ARGN})
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS "${ctest_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "TEST_PREFIX=${D_PREFIX}"
            -D "BASE_LABELS=${D_LABELS}"
            -D "ONE_PER_ROW=${D_ONE_PER_ROW}"
            -D "LABEL_RULES=${D_LABEL_RULES}"
            -D "TEST_ENVIRONMENT=${D_ENVIRONMENT}"
            -D "DISCOVERY_TIMEOUT=120"
            -D "CTEST_FILE=${ctest_file}"
            -P "${PTGX_TEST_TABLES_SCRIPT}"
    VERBATIM)
  file(WRITE "${include_file}"
       "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
