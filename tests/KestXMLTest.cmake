# kestxml_add_test(NAME sources...): a GoogleTest program linked with the
# library, the database and the shared test helpers, registered as NAME.
file(GLOB KESTXML_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/support/*.cpp)
if(KESTXML_SANITIZE)
  set(KESTXML_TEST_SANITIZED 1)
else()
  set(KESTXML_TEST_SANITIZED 0)
endif()
if(NOT TARGET kestxml_test_support)
  add_library(kestxml_test_support STATIC ${KESTXML_SUPPORT_SOURCES})
  target_include_directories(kestxml_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support
    ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kestxml_test_support PUBLIC KestXMLDrv uefilinux GTest::gtest)
  target_compile_definitions(kestxml_test_support PRIVATE
    KESTXML_LIBRARY_FILE="$<TARGET_FILE:KestXMLDrv>"
    KESTXML_PLATFORM_FILE="$<TARGET_FILE:uefilinux>"
    KESTXML_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KESTXML_BINARY_DIR="${PROJECT_BINARY_DIR}"
    KESTXML_SANITIZED=${KESTXML_TEST_SANITIZED})
endif()

function(kestxml_add_test name)
  add_executable(test_${name} ${ARGN})
  target_link_libraries(test_${name} PRIVATE kestxml_test_support GTest::gtest_main)
  add_test(NAME ${name} COMMAND test_${name})
endfunction()

# kestxml_add_tool_test(NAME sources...): a GoogleTest program of the host
# tool's own parts (and the library they call), registered as NAME; none
# where the tool is not built.
function(kestxml_add_tool_test name)
  if(NOT TARGET kestxml_core)
    return()
  endif()
  add_executable(test_${name} ${ARGN})
  target_link_libraries(test_${name} PRIVATE kestxml_core KestXMLDrv GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools)
  add_test(NAME ${name} COMMAND test_${name})
endfunction()
