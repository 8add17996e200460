# Turns the first 256 glyphs of a PSF1 8x16 console font into a C++ source.
# Run with -DFONT=<font.psf.gz> -DOUT=<file.cpp>.
execute_process(COMMAND gzip -dc "${FONT}" OUTPUT_FILE "${OUT}.psf" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${FONT}")
endif()
file(READ "${OUT}.psf" psf HEX)
string(SUBSTRING "${psf}" 0 4 magic)
string(SUBSTRING "${psf}" 6 2 height)
if(NOT magic STREQUAL "3604" OR NOT height STREQUAL "10")
  message(FATAL_ERROR "${FONT} is not a PSF1 font of 8x16 glyphs")
endif()
# 256 glyphs of 16 bytes after the 4-byte header: 8192 hex digits.
set(glyphs "")
foreach(i RANGE 0 255)
  math(EXPR at "8 + ${i} * 32")
  string(SUBSTRING "${psf}" ${at} 32 one)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," one "${one}")
  string(APPEND glyphs "{${one}},\n")
endforeach()
file(WRITE "${OUT}.tmp"
  "// Generated from ${FONT}; do not edit.\n"
  "#include \"console/glyphs.h\"\n"
  "namespace vk {\nconst std::uint8_t kGlyphs[256][16] = {\n${glyphs}\n};\n}\n")
file(REMOVE "${OUT}.psf")
file(RENAME "${OUT}.tmp" "${OUT}")
