# The Find window (bench/find.sh): a keystroke over a million files, a
# gallery of 10,000 thumbnails scrolled through, and the flat view's memory.
if(QUARN_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test) # typing and clicking as a user would
  add_executable(findbench ${CMAKE_CURRENT_SOURCE_DIR}/findbench.cpp)
  target_link_libraries(findbench PRIVATE ui fixtures Qt6::Test)
endif()
