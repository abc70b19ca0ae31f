# How soon a sound starts playing in the window (bench/sound-window.sh).
if(QUARN_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(soundwindowbench ${CMAKE_CURRENT_SOURCE_DIR}/soundwindowbench.cpp)
  target_link_libraries(soundwindowbench PRIVATE ui fixtures Qt6::Test)
endif()
