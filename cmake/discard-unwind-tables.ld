/* SPDX-License-Identifier: MIT

   Added to the linker's own script for the optimised Windows build: drops
   the DWARF unwind tables that the C runtime's objects carry. The program
   throws no exceptions and nothing unwinds it; the runtime's start-up then
   registers an empty table, which libgcc ignores. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) }
}
INSERT BEFORE .text;
