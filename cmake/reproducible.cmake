# The same sources give the same bytes wherever they are built: the paths
# of the source and build directories are written as "." and "build" in
# everything the compiler records (__FILE__ in the code, the debugging
# information), so two clones in different places build the same program.
# The build directory is named second: where it lies inside the source
# directory its own mapping is the one that applies.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
endif()
