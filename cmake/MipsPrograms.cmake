# Assembles the MIPS programs under a folder into raw binaries with the MIPS GNU binutils.
#
# Every `*.s` file becomes `${CMAKE_BINARY_DIR}/programs/<path relative to the folder>.bin`, holding the
# .text section linked at its load address, so `la`, `j` and `jal` resolve. A file names its load address
# in a comment line of its own:
#
#     # load address: 0xBFC00000
#
# (default 0x80000000). Programs keep everything in .text; other sections are not extracted. The o64
# ABI keeps 64-bit instructions (ld, sd, dsll, ...) as written instead of expanding them into 32-bit pairs.

find_program(MIPS_AS mips-linux-gnu-as REQUIRED)
find_program(MIPS_LD mips-linux-gnu-ld REQUIRED)
find_program(MIPS_OBJCOPY mips-linux-gnu-objcopy REQUIRED)

set(ORVEX_PROGRAM_DIR ${CMAKE_BINARY_DIR}/programs)

function(orvex_assemble_programs target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.s)
  # Pieces that programs `.include`, relative to the folder or to programs/ (the product's own programs,
  # whose pieces test programs share); every program is rebuilt when one changes.
  file(GLOB_RECURSE includes CONFIGURE_DEPENDS ${folder}/*.inc ${CMAKE_SOURCE_DIR}/programs/*.inc)
  set(outputs "")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH rel ${folder} ${source})
    string(REGEX REPLACE "\\.s$" "" rel ${rel})
    set(obj ${ORVEX_PROGRAM_DIR}/${rel}.o)
    set(elf ${ORVEX_PROGRAM_DIR}/${rel}.elf)
    set(bin ${ORVEX_PROGRAM_DIR}/${rel}.bin)
    set(address 0x80000000)
    file(STRINGS ${source} lines REGEX "^# load address: 0x[0-9A-Fa-f]+")
    if(lines)
      list(GET lines 0 line)
      string(REGEX REPLACE "^# load address: (0x[0-9A-Fa-f]+).*" "\\1" address "${line}")
    endif()
    get_filename_component(dir ${bin} DIRECTORY)
    add_custom_command(OUTPUT ${bin}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${MIPS_AS} -march=vr4300 -EB -mabi=o64 -mno-shared -G 0 -I ${folder} -I ${CMAKE_SOURCE_DIR}/programs
              -o ${obj} ${source}
      COMMAND ${MIPS_LD} -EB -G 0 -e ${address} -Ttext=${address} -o ${elf} ${obj}
      COMMAND ${MIPS_OBJCOPY} -O binary -j .text ${elf} ${bin}
      DEPENDS ${source} ${includes}
      COMMENT "Assembling ${rel}.s at ${address}"
      VERBATIM)
    list(APPEND outputs ${bin})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
