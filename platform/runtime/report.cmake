# Tests of the report writer and of USING pictures (included by this directory's CMakeLists.txt).
qv_add_test(runtime_report_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_test.cpp ${CMAKE_CURRENT_LIST_DIR}/using_test.cpp
  LIBS qv_runtime)
