# Writes OUTPUT, a C++ source that holds the stored frames byte for byte:
# FRAMES_DIR/frame00.jpg .. frame17.jpg back to back, and where each begins.
# A plain array compiles for every target (ELF, PE, WebAssembly) alike.
#   cmake -DFRAMES_DIR=... -DOUTPUT=... -P embed_frames.cmake
set(bytes "")
set(offsets "")
set(total 0)
foreach(slot RANGE 17)
  string(LENGTH "0${slot}" len)
  math(EXPR start "${len} - 2")
  string(SUBSTRING "0${slot}" ${start} 2 nn)
  set(file "${FRAMES_DIR}/frame${nn}.jpg")
  file(SIZE "${file}" size)
  file(READ "${file}" hex HEX)
  # Sixty-four bytes a line keeps the source readable in an editor.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "((0x..,){64})" "\\1\n" hex "${hex}")
  string(APPEND bytes "// frame${nn}.jpg\n${hex}\n")
  string(APPEND offsets "${total}, ")
  math(EXPR total "${total} + ${size}")
endforeach()
file(CONFIGURE OUTPUT "${OUTPUT}.tmp" CONTENT
"// Made by the build from the stored frames; not to be edited.
#include <cstdint>

extern const std::uint8_t shortstroke_frames[] = {
${bytes}};
extern const std::uint32_t shortstroke_frame_offsets[] = {${offsets}${total}};
" @ONLY)
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
