# Test programs. A folder's (or a package's) test classes are linked into one
# program, so moc, link and start-up are paid once per folder; each class still
# runs as its own CTest test, in its own process and temporary home.
# A test class lives in <Class>Test.cpp and ends with VORLIX_TEST_MAIN_*(<Class>Test).

# The tests see only the fonts scripts/install-deps installs.
set(VORLIX_FONT_CACHE "${CMAKE_BINARY_DIR}/test-fontconfig-cache")
configure_file("${CMAKE_SOURCE_DIR}/tests/support/fonts.conf.in" "${CMAKE_BINARY_DIR}/test-fonts.conf" @ONLY)
# A build under a sanitizer runs the tests several times slower: their time
# limits, CTest's and the waits the tests bound through tests/support/TestTime.h,
# are scaled by VORLIX_TEST_TIME_SCALE (in the tests' environment).
if(VORLIX_SANITIZE STREQUAL "thread")
  set(VORLIX_TEST_TIME_SCALE 5)
elseif(VORLIX_SANITIZE STREQUAL "address")
  set(VORLIX_TEST_TIME_SCALE 2)
else()
  set(VORLIX_TEST_TIME_SCALE 1)
endif()
# The end-to-end tests' start-up waits also grow with the pace this machine
# shows at the start of each run (tests/e2e/MachinePaceTest.cpp writes it
# here, TestTime::startUp reads it).
set(VORLIX_MACHINE_PACE_FILE "${CMAKE_BINARY_DIR}/test-output/machine-pace")
# Qt Test's own limit on one test function (5 min) grows by the same scale.
math(EXPR _vorlix_function_timeout_ms "300000 * ${VORLIX_TEST_TIME_SCALE}")
set(_vorlix_test_env
  "FONTCONFIG_FILE=${CMAKE_BINARY_DIR}/test-fonts.conf;QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;VORLIX_TEST_HOST=1;VORLIX_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output;VORLIX_SOURCE_DIR=${CMAKE_SOURCE_DIR};VORLIX_BINARY_DIR=${CMAKE_BINARY_DIR};VORLIX_TEST_TIME_SCALE=${VORLIX_TEST_TIME_SCALE};QTEST_FUNCTION_TIMEOUT=${_vorlix_function_timeout_ms}")

# The longest tests, with about what each takes (seconds, eight at once on
# eight cores). CTest starts the costliest first; a build folder that has no
# timings of its own yet (a fresh clone) would otherwise start them in the
# order of their numbers, and the run could end on one of them alone.
set(_vorlix_test_costs
  teams_AgentTeamPageTest=174 e2e_KeyboardOnlyTest=174 e2e_PaceTest=98 e2e_FocusRingWalkTest=94
  layout_en=86 layout_ja=83 layout_pseudo=82 layout_de=82 layout_zh-Hans=79 layout_ko=75
  e2e_LiveTerminalWindowTest=69 terminal-viewer_TerminalColumnTest=67 terminal-viewer_LiveTerminalSurfaceTest=59
  terminalview_TerminalSurfaceTest=58 e2e_MaintenanceUpdateTest=49 inbox_InboxPageTest=47
  terminalview_LiveTerminalOpenTest=44 taskboard_BoardPageTest=41 e2e_AgentTeamPageTest=40
  terminalview_TerminalWebViewTest=39 setup_SetupPagesTest=38 e2e_DevicesApprovalTest=37 e2e_FirstRunTest=34
  e2e_AccessibleShellTest=33 e2e_AppSupervisionTest=31 e2e_InboxWindowTest=29)

# Gives `test` (of the current folder) its cost from the list above.
function(_vorlix_set_test_cost test)
  foreach(entry IN LISTS _vorlix_test_costs)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    if(name STREQUAL test)
      list(GET pair 1 cost)
      set_tests_properties(${test} PROPERTIES COST ${cost})
      return()
    endif()
  endforeach()
endfunction()

# Scales the CTest time limits of the current folder's tests once the folder
# is read, so limits its CMakeLists sets after registering a test count too.
function(_vorlix_scale_time_limits_later)
  if(VORLIX_TEST_TIME_SCALE EQUAL 1)
    return()
  endif()
  get_directory_property(scheduled _VORLIX_TIME_LIMITS_SCALED)
  if(NOT scheduled)
    set_directory_properties(PROPERTIES _VORLIX_TIME_LIMITS_SCALED ON)
    cmake_language(DEFER CALL _vorlix_scale_time_limits)
  endif()
endfunction()

function(_vorlix_scale_time_limits)
  get_directory_property(tests TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT limit)
    if(limit)
      math(EXPR limit "${limit} * ${VORLIX_TEST_TIME_SCALE}")
      set_tests_properties(${test} PROPERTIES TIMEOUT ${limit})
    endif()
  endforeach()
endfunction()

# vorlix_test_program(<program> LABEL <label> SOURCES <files>... [LIBS <targets>...]
#                     [PREFIX <prefix> | NO_PREFIX] [QML_AREAS] [TIMEOUT <seconds>]
#                     [ENV <KEY=VALUE>...] [SANITIZE thread|address])
#
# Builds <program> from SOURCES and registers one CTest test per test class:
# every <Class>Test.cpp among them gives the test <prefix>_<Class>Test
# (prefix: PREFIX, else the label), run as `<program> <Class>Test`.
# QML_AREAS links and imports every app area's QML module.
# SANITIZE builds the program's own sources (list the sources under test among
# them) with ThreadSanitizer or AddressSanitizer; a report fails the test.
function(vorlix_test_program program)
  cmake_parse_arguments(ARG "QML_AREAS;NO_PREFIX" "TIMEOUT;PREFIX;SANITIZE" "SOURCES;LIBS;ENV;LABEL" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "vorlix_test_program(${program}): LABEL is required")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT DEFINED ARG_PREFIX)
    set(ARG_PREFIX "${ARG_LABEL}")
  endif()
  add_executable(${program} ${ARG_SOURCES})
  set_target_properties(${program} PROPERTIES AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
  target_link_libraries(${program} PRIVATE Qt6::Test VorlixTestSupport VorlixTestRunnerMain ${ARG_LIBS})
  vorlix_set_warnings(${program})
  # A build under a sanitizer of its own (scripts/sanitize) has every source
  # instrumented already; a second sanitizer could not be mixed in.
  if(VORLIX_SANITIZE)
    set(ARG_SANITIZE "")
  endif()
  if(ARG_SANITIZE)
    # The shared precompiled header is built without the sanitizer.
    target_compile_options(${program} PRIVATE -fsanitize=${ARG_SANITIZE} -fno-omit-frame-pointer -g)
    target_link_options(${program} PRIVATE -fsanitize=${ARG_SANITIZE})
    if(ARG_SANITIZE STREQUAL "thread")
      target_link_libraries(${program} PRIVATE VorlixThreadSanitizerQtHandOff ${CMAKE_DL_LIBS})
    endif()
    list(APPEND ARG_ENV
      "TSAN_OPTIONS=halt_on_error=1:suppressions=${CMAKE_SOURCE_DIR}/cmake/ThreadSanitizerSuppressions.txt"
      "ASAN_OPTIONS=detect_leaks=0")
  else()
    vorlix_use_pch(${program} test)
  endif()
  # Qt Test's QTRY_* macros wait on the event loop (tests/support/TestWait.h);
  # the shared precompiled header brings that in, a program built without it
  # includes it first.
  if(ARG_SANITIZE OR NOT VORLIX_PCH)
    target_compile_options(${program} PRIVATE -include "${CMAKE_SOURCE_DIR}/tests/support/TestWait.h")
  endif()
  if(ARG_QML_AREAS)
    vorlix_import_qml_areas(${program})
  endif()
  set_property(TARGET ${program} PROPERTY VORLIX_TEST_LABEL "${ARG_LABEL}")
  set_property(TARGET ${program} PROPERTY VORLIX_TEST_TIMEOUT "${ARG_TIMEOUT}")
  set_property(TARGET ${program} PROPERTY VORLIX_TEST_ENV "${ARG_ENV}")

  # A source named <Class>Test.cpp holds the test class <Class>Test.
  set(registered "")
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(file_name "${source}" NAME)
    if(NOT file_name MATCHES "Test\\.cpp$")
      continue()
    endif()
    get_filename_component(class "${source}" NAME_WE)
    if(ARG_NO_PREFIX)
      set(test_name "${class}")
    else()
      set(test_name "${ARG_PREFIX}_${class}")
    endif()
    _vorlix_register_test(${program} ${test_name} ${class})
    list(APPEND registered ${test_name})
  endforeach()
  set_property(TARGET ${program} PROPERTY VORLIX_TESTS "${registered}")
endfunction()

# vorlix_test_program_quick(<program> <test> DIR <folder with tst_*.qml>)
#
# Adds a Qt Quick Test over the QML files of DIR to <program>, as CTest test <test>.
function(vorlix_test_program_quick program test)
  cmake_parse_arguments(ARG "" "DIR" "" ${ARGN})
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${test}_quick.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT
"#include \"support/QuickTestMain.h\"\nVORLIX_QUICK_TEST(${test}, \"${ARG_DIR}\");\n")
  target_sources(${program} PRIVATE "${source}")
  target_link_libraries(${program} PRIVATE Qt6::QuickTest)
  _vorlix_register_test(${program} ${test} ${test})
  set_property(TARGET ${program} APPEND PROPERTY VORLIX_TESTS ${test})
endfunction()

function(_vorlix_register_test program test_name class)
  get_property(label TARGET ${program} PROPERTY VORLIX_TEST_LABEL)
  get_property(timeout TARGET ${program} PROPERTY VORLIX_TEST_TIMEOUT)
  get_property(env TARGET ${program} PROPERTY VORLIX_TEST_ENV)
  add_test(NAME ${test_name} COMMAND ${program} ${class})
  set_tests_properties(${test_name} PROPERTIES
    LABELS "${label}"
    TIMEOUT ${timeout}
    ENVIRONMENT "${_vorlix_test_env};${env}")
  _vorlix_set_test_cost(${test_name})
  _vorlix_scale_time_limits_later()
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
    ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_BINARY_DIR}/test-fonts.conf;QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;VORLIX_TEST_HOST=1;VORLIX_DESKTOP_ISOLATED=1;HOME=${home};VORLIX_HOME=${home}/.vorlix;VORLIX_DESKTOP_STATE_DIR=${home}/desktop-state;XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_STATE_HOME=${home}/.local/state;XDG_CACHE_HOME=${home}/.cache;VORLIX_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output;VORLIX_TEST_TIME_SCALE=${VORLIX_TEST_TIME_SCALE};QTEST_FUNCTION_TIMEOUT=${_vorlix_function_timeout_ms};${ARG_ENV}")
  _vorlix_scale_time_limits_later()
endfunction()
