# kq_add_module(name SOURCES ... [LIBS ...])
# One static library per source folder; its folder is the include root, so
# code includes "camera/VideoCameraDS.h" style paths from the repository top.
function(kq_add_module name)
    cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${M_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_LIBS})
endfunction()

# kq_add_test(name SOURCES ... [LIBS ...])
# A GoogleTest binary whose cases are registered one by one with CTest.
function(kq_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main
                                          GTest::gmock)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                             ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        # One variable per property: a ";" inside ENVIRONMENT would be split
        # into separate arguments on the way through test discovery.
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                   ENVIRONMENT_MODIFICATION "KQ_DATA_DIR=set:${KQ_RUNTIME_DIR}"
        DISCOVERY_TIMEOUT 60)
endfunction()
