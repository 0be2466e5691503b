/* SPDX-License-Identifier: MIT
   SPDX-FileCopyrightText: the fib-report authors

   Added to the linker's own script (INSERT) for the Release and MinSizeRel
   Windows builds: drops the DWARF unwind tables that the C runtime's
   objects carry. Nothing reads them: the program throws no exceptions, and
   the start-up code hands libgcc a table only when a libgcc DLL is loaded,
   which this static .exe never loads; the table it would hand is now null,
   which libgcc skips. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) }
}
INSERT BEFORE .text;
