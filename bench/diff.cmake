# The patched copy of the bulk archive that bench/diff.sh compares it with.
add_executable(diffbig ${CMAKE_CURRENT_SOURCE_DIR}/diffbig.cpp)
target_link_libraries(diffbig PRIVATE archive platform fixtures)
