# vorlix_core_package(<Name> [DEPS <targets>...] [TEST_DEPS <targets>...] [LABEL <labels>...])
#
# Builds shared/<Name>/Sources/<Name>/*.cpp into the static library <Name>
# (headers included as <Name/Header.h>) and shared/<Name>/Tests/*.cpp into the
# test program <Name>_tests, whose classes run as the tests <Name>_<Class>,
# labelled <label> (default: the package name in lower case without the "Core"
# suffix).
function(vorlix_core_package name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;LABEL" ${ARGN})
  set(src_dir "${CMAKE_CURRENT_SOURCE_DIR}/Sources/${name}")
  file(GLOB sources CONFIGURE_DEPENDS "${src_dir}/*.cpp" "${src_dir}/*.h")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/Sources")
  target_link_libraries(${name} PUBLIC Qt6::Core nlohmann_json::nlohmann_json ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON POSITION_INDEPENDENT_CODE ON)
  vorlix_set_warnings(${name})
  vorlix_use_pch(${name} core)

  if(NOT ARG_LABEL)
    string(REGEX REPLACE "Core$" "" ARG_LABEL "${name}")
    string(TOLOWER "${ARG_LABEL}" ARG_LABEL)
  endif()
  if(VORLIX_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp")
    if(tests)
      vorlix_test_program(${name}_tests
        SOURCES ${tests}
        LIBS ${name} ${ARG_TEST_DEPS}
        LABEL ${ARG_LABEL}
        PREFIX ${name})
    endif()
  endif()
endfunction()
