#!/usr/bin/env bash
# The DLL must load on a bare Windows, and reach printers through winspool.drv: spoolss.dll has the same names.
set -euo pipefail
listing=$(x86_64-w64-mingw32-objdump -p "$1")

diff <(sed -n '/^\[Ordinal\/Name Pointer\]/,/^$/s/^\t\[.*\] //p' <<<"$listing") \
    <(printf '%s\n' InitializePrintMonitor2 InstHelperW)
diff <(sed -n 's/^\tDLL Name: //p' <<<"$listing" | tr A-Z a-z | sort) \
    <(printf '%s\n' advapi32.dll kernel32.dll msvcrt.dll shell32.dll spoolss.dll user32.dll version.dll winspool.drv)
diff <(sed -n '/DLL Name: SPOOLSS/I,/^$/p' <<<"$listing" | awk 'NR > 2 && NF { print $3 }') \
    <(printf '%s\n' ImpersonatePrinterClient RevertToPrinterSelf)
