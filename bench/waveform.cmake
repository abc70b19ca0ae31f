# How soon the inspector's sound pane draws a long sound's waveform
# (bench/waveform.sh).
if(QUARN_GUI)
  add_executable(waveformbench ${CMAKE_CURRENT_SOURCE_DIR}/waveformbench.cpp)
  target_link_libraries(waveformbench PRIVATE ui archive sound fixtures)
endif()
