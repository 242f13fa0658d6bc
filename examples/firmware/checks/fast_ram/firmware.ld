/* A firmware's own linker script, cut to what the store needs: code in ROM, the store's
 * long operations in fast work RAM with their bytes in ROM, copied by the startup. */
MEMORY
{
    rom (rx) : ORIGIN = 0x08000000, LENGTH = 4M
    ram (rwx) : ORIGIN = 0x02000000, LENGTH = 256K
    fast (rwx) : ORIGIN = 0x03000000, LENGTH = 32K
}

SECTIONS
{
    .start : { KEEP(*(.text.Reset)) } >rom
    /* Ahead of .text: ld gives a section to the first pattern that matches it, and .text.*
     * would take these too. */
    .fast :
    {
        __fast_start = .;
        *(.text.perma_fast.*)
        . = ALIGN(4);
        __fast_end = .;
    } >fast AT>rom
    __fast_load = LOADADDR(.fast);
    .text : { *(.text .text.* .rodata .rodata.*) } >rom
    .data : { __data_start = .; *(.data .data.*) . = ALIGN(4); __data_end = .; } >ram AT>rom
    __data_load = LOADADDR(.data);
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) . = ALIGN(4); __bss_end = .; } >ram
}
