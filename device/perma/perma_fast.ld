/* The store's long operations (BadChecksum, UpdateChecksum, WriteDefaults) in the fast work
 * RAM at 0x03000000, for a link on the toolchain's own linker script:
 *     -Wl,-T,perma_fast.ld
 * It runs them where they are loaded, so it serves a program that is loaded section by
 * section (an emulator, a debugger). A firmware with its own linker script names the
 * sections instead, in the output section that its startup copies into fast RAM:
 *     *(.text.perma_fast.*)
 * The linker adds the long-branch veneers between ROM and fast RAM. */
SECTIONS
{
    .perma_fast 0x03000000 :
    {
        *(.text.perma_fast.*)
    }
}
/* After the last section at an address of its own: .bss, the end of the program and the heap
 * stay where they were. */
INSERT AFTER .stack;
