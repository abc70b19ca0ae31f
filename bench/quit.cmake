# How soon the program ends once its window is closed while busy (bench/quit.sh).
if(QUARN_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(quitbench ${CMAKE_CURRENT_SOURCE_DIR}/quitbench.cpp)
  target_link_libraries(quitbench PRIVATE ui fixtures Qt6::Test)
endif()
