# Compare With... in the Find window against rez diff (bench/comparewith.sh).
if(QUARN_GUI)
  add_executable(comparewithbench ${CMAKE_CURRENT_SOURCE_DIR}/comparewithbench.cpp)
  target_link_libraries(comparewithbench PRIVATE ui)
endif()
