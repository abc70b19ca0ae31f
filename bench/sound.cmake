# Sounds: an archive holding one WAV file, and the core's time from that
# entry to the first samples a device is handed.
add_executable(sounddecode ${CMAKE_CURRENT_SOURCE_DIR}/sounddecode.cpp)
target_link_libraries(sounddecode PRIVATE archive sound fixtures)
