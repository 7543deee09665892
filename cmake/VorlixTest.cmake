# vorlix_add_test(<name> SOURCES <files>... [LIBS <targets>...] LABEL <label>
#                 [QML_AREAS] [TIMEOUT <seconds>] [ENV <KEY=VALUE>...])
#
# One Qt Test executable run by CTest, offscreen, with the test-host marker set.
# QML_AREAS links and imports every app area's QML module.
function(vorlix_add_test name)
  cmake_parse_arguments(ARG "QML_AREAS" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "vorlix_add_test(${name}): LABEL is required")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
  target_link_libraries(${name} PRIVATE Qt6::Test VorlixTestSupport ${ARG_LIBS})
  vorlix_set_warnings(${name})
  if(ARG_QML_AREAS)
    vorlix_import_qml_areas(${name})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABEL}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;VORLIX_TEST_HOST=1;VORLIX_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output;VORLIX_SOURCE_DIR=${CMAKE_SOURCE_DIR};VORLIX_BINARY_DIR=${CMAKE_BINARY_DIR};${ARG_ENV}")
endfunction()

# vorlix_add_command_test(<name> LABEL <labels> COMMAND <cmd>... [TIMEOUT s] [ENV KEY=VALUE...])
#
# A CTest test that runs a command (usually the built app or a script) in its
# own isolated home under the build folder.
function(vorlix_add_command_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABEL;COMMAND;ENV" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  set(home "${CMAKE_BINARY_DIR}/test-home/${name}")
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABEL}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;VORLIX_TEST_HOST=1;VORLIX_DESKTOP_ISOLATED=1;HOME=${home};VORLIX_HOME=${home}/.vorlix;VORLIX_DESKTOP_STATE_DIR=${home}/desktop-state;XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_STATE_HOME=${home}/.local/state;XDG_CACHE_HOME=${home}/.cache;VORLIX_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output;${ARG_ENV}")
endfunction()

# vorlix_add_quick_test(<name> DIR <folder with tst_*.qml> LABEL <label> [LIBS ...])
#
# A Qt Quick Test over every app area's QML module, in a temporary home.
function(vorlix_add_quick_test name)
  cmake_parse_arguments(ARG "" "DIR;LABEL;TIMEOUT" "LIBS" ${ARGN})
  set(main "${CMAKE_CURRENT_BINARY_DIR}/${name}_main.cpp")
  file(CONFIGURE OUTPUT "${main}" CONTENT
"#include \"support/QuickTestSetup.h\"\nQUICK_TEST_MAIN_WITH_SETUP(${name}, QuickTestSetup)\n")
  vorlix_add_test(${name} SOURCES "${main}" LIBS Qt6::QuickTest ${ARG_LIBS}
    LABEL ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} QML_AREAS)
  target_compile_definitions(${name} PRIVATE QUICK_TEST_SOURCE_DIR="${ARG_DIR}")
endfunction()
