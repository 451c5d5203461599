# Writes OUTPUT, a C++ source that holds one set of stored frames byte for
# byte: FRAMES_DIR/frame00.jpg .. frame17.jpg back to back as SYMBOL[], and
# where each begins, with the end as a last entry, as SYMBOL_offsets[].
# A plain array compiles for every target (ELF, PE, WebAssembly) alike.
#   cmake -DFRAMES_DIR=... -DSYMBOL=shortstroke_frames -DOUTPUT=... -P embed_frames.cmake
foreach(var FRAMES_DIR SYMBOL OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_frames.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT SYMBOL MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
  message(FATAL_ERROR "SYMBOL '${SYMBOL}' is not a C++ identifier")
endif()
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

extern const std::uint8_t ${SYMBOL}[] = {
${bytes}};
extern const std::uint32_t ${SYMBOL}_offsets[] = {${offsets}${total}};
" @ONLY)
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
