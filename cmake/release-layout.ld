/* The read-only data segment starts 64 KiB past a 128 KiB boundary of the
   file. The page cache holds the program in blocks of up to 128 KiB, each
   mapped whole on its first touch: so placed, the constants start-up reads
   share their block with little of the unwind tables, which only a thrown
   exception reads, instead of all of them. The padding, at the end of the
   code, is never touched. */
SECTIONS
{
  .text.pad :
  {
    BYTE(0);
    . = ALIGN(0x20000) + 1;
  }
}
INSERT AFTER .fini;
