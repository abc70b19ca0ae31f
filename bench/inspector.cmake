# The Inspector's hex view on an entry of 1 GiB (bench/inspector.sh).
if(QUARN_GUI)
  add_executable(inspectorbench ${CMAKE_CURRENT_SOURCE_DIR}/inspectorbench.cpp)
  target_link_libraries(inspectorbench PRIVATE ui fixtures)
endif()
