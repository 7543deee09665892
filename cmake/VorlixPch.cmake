# Shared precompiled headers. One owner target per layer (core, app, test)
# compiles its header once; every other target of that layer reuses it.
# Reuse needs the same language options, so each owner is built as its users
# are: a position-independent static library for the core and app layers, a
# position-independent executable for the test programs.
option(VORLIX_PCH "Share precompiled headers between targets" ON)

if(VORLIX_PCH)
  set(_pch_dir "${CMAKE_SOURCE_DIR}/cmake/pch")

  add_library(vorlix_pch_core STATIC "${_pch_dir}/pch_owner.cpp")
  target_link_libraries(vorlix_pch_core PRIVATE Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
  target_precompile_headers(vorlix_pch_core PRIVATE "${_pch_dir}/CorePch.h")

  add_library(vorlix_pch_app STATIC "${_pch_dir}/pch_owner.cpp")
  target_link_libraries(vorlix_pch_app PRIVATE
    Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick QCoro6::Core nlohmann_json::nlohmann_json)
  target_precompile_headers(vorlix_pch_app PRIVATE "${_pch_dir}/AppPch.h")

  if(VORLIX_BUILD_TESTS)
    add_executable(vorlix_pch_test "${_pch_dir}/pch_owner_main.cpp")
    target_link_libraries(vorlix_pch_test PRIVATE
      Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::Widgets Qt6::Test QCoro6::Core nlohmann_json::nlohmann_json)
    target_precompile_headers(vorlix_pch_test PRIVATE "${_pch_dir}/TestPch.h")
  endif()

  foreach(owner IN ITEMS vorlix_pch_core vorlix_pch_app vorlix_pch_test)
    if(TARGET ${owner})
      set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # The compiler cache can only reuse objects built against a header
        # whose file carries no time stamp.
        target_compile_options(${owner} PRIVATE -Xclang -fno-pch-timestamp)
      endif()
    endif()
  endforeach()
endif()

# vorlix_use_pch(<target> core|app|test)
function(vorlix_use_pch target layer)
  if(VORLIX_PCH AND TARGET vorlix_pch_${layer})
    target_precompile_headers(${target} REUSE_FROM vorlix_pch_${layer})
    if(layer STREQUAL "test")
      # The test header is built as Qt's users are, position-independent; a
      # program that takes no Qt flags must match it.
      target_compile_options(${target} PRIVATE -fPIC)
    endif()
  endif()
endfunction()
