# vorlix_app_area(<Area> [DEPS <targets>...])
#
# Builds VorlixDesktop/<Area>/ into the static library Vorlix<Area> with the QML
# module Vorlix.<Area> (its *.qml files, C++ types registered with QML_ELEMENT).
# Every area is recorded so the app and the QML tests import all modules.
function(vorlix_app_area area)
  cmake_parse_arguments(ARG "" "" "DEPS;RESOURCES" ${ARGN})
  set(target Vorlix${area})
  file(GLOB cpp_sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
    "${CMAKE_CURRENT_SOURCE_DIR}/*.qml" "${CMAKE_CURRENT_SOURCE_DIR}/qml/*.qml")
  add_library(${target} STATIC)
  if(cpp_sources)
    target_sources(${target} PRIVATE ${cpp_sources})
  endif()
  qt_add_qml_module(${target}
    URI Vorlix.${area}
    VERSION 1.0
    CLASS_NAME Vorlix${area}Plugin
    PLUGIN_TARGET ${target}plugin
    OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/qml/Vorlix/${area}"
    QML_FILES ${qml_files}
    RESOURCES ${ARG_RESOURCES}
  )
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
  target_link_libraries(${target} PUBLIC
    Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick QCoro6::Core ${ARG_DEPS})
  vorlix_set_warnings(${target})
  vorlix_use_pch(${target} app)
  set_property(GLOBAL APPEND PROPERTY VORLIX_QML_AREAS ${area})
endfunction()

# Links every app area's QML plugin into <target> and imports them statically.
# Deferred to the end of configuration, when all areas are known.
function(vorlix_import_qml_areas target)
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL _vorlix_finish_qml_imports \"${target}\")")
endfunction()

function(_vorlix_finish_qml_imports target)
  get_property(areas GLOBAL PROPERTY VORLIX_QML_AREAS)
  set(content "// Generated: imports the app's static QML modules.\n#include <QtQml/qqmlextensionplugin.h>\n")
  foreach(area IN LISTS areas)
    string(APPEND content "Q_IMPORT_QML_PLUGIN(Vorlix${area}Plugin)\n")
    target_link_libraries(${target} PRIVATE Vorlix${area}plugin)
  endforeach()
  set(file "${CMAKE_BINARY_DIR}/qml_imports/${target}_qml_imports.cpp")
  file(CONFIGURE OUTPUT "${file}" CONTENT "${content}")
  target_sources(${target} PRIVATE "${file}")
endfunction()
