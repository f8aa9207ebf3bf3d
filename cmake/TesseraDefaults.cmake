# Options every target of ours shares: language level, warnings, Qt string casts, sanitizers, ccache.

find_program(TM_CCACHE ccache)
if(TM_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${TM_CCACHE}" CACHE STRING "" FORCE)
  set(CMAKE_C_COMPILER_LAUNCHER "${TM_CCACHE}" CACHE STRING "" FORCE)
endif()

set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(TM_SANITIZE)
  # Applied globally so that GoogleTest and every test program share the instrumented runtime.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(TM_SANITIZE=1)
endif()

if(TM_SANITIZE_THREAD)
  if(TM_SANITIZE)
    message(FATAL_ERROR "TM_SANITIZE and TM_SANITIZE_THREAD exclude each other: use two build folders")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # TM_SANITIZE as well: like AddressSanitizer's, ThreadSanitizer's interceptors cannot work with an engine
  # loaded with RTLD_DEEPBIND.
  add_compile_definitions(TM_SANITIZE=1 TM_SANITIZE_THREAD=1)
endif()

function(tm_apply_defaults Target)
  set_target_properties(${Target} PROPERTIES
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    AUTOMOC ON)
  target_compile_options(${Target} PRIVATE
    -Wall -Wextra -Wcast-qual -Wimplicit-fallthrough -Wnon-virtual-dtor
    -Woverloaded-virtual -Wsuggest-override)
  if(TM_WARNINGS_AS_ERRORS)
    target_compile_options(${Target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${Target} PRIVATE QT_NO_CAST_TO_ASCII QT_RESTRICTED_CAST_FROM_ASCII)
endfunction()

# A library made of the header/source pairs of one folder.
function(tm_add_folder_library Target Alias)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB Sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${Target} STATIC ${Sources})
  add_library(${Alias} ALIAS ${Target})
  target_include_directories(${Target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${Target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  tm_apply_defaults(${Target})
endfunction()

# One test program for the tests of one source folder.
function(tm_add_test_program Target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB Sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(${Target} ${Sources})
  target_link_libraries(${Target} PRIVATE ${ARG_LIBS} TestSupport GTest::gtest GTest::gmock)
  tm_apply_defaults(${Target})
  gtest_discover_tests(${Target}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
