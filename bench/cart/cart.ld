/* The benchmark cartridge's program: one image linked at the load address that the boot code copies the
   cartridge's program to (text, read-only data and data, in that order), then the zeroed data after it.
   The image may hold at most the 1 MB that the boot code copies. */
OUTPUT_ARCH(mips)
ENTRY(_start)

SECTIONS
{
    . = 0x80000400;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    . = ALIGN(16);
    image_end = .;
    .bss (NOLOAD) : {
        bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(16);
        bss_end = .;
    }
    ASSERT(image_end - 0x80000400 <= 0x100000, "the program is larger than the 1 MB the boot code copies")
    ASSERT(bss_end <= 0x80200000, "the program's data reaches the stack")
    /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.pdr) *(.comment) *(.gnu.attributes)
                  *(.note*) *(.eh_frame*) *(.mdebug*) }
}
