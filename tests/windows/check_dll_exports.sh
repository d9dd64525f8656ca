#!/usr/bin/env bash
# check_dll_exports.sh OBJDUMP MODULE BUNDLE_PATH EXPORT...: the Windows module lies at BUNDLE_PATH inside its
# bundle, exports exactly the named functions, and needs no MinGW runtime DLL beside it (the runtime is linked
# in statically, so the bundle is all a Windows machine needs).
set -euo pipefail
objdump=$1
module=$2
layout=$3
shift 3

case "$module" in
  */"$layout") ;;
  *) echo "not in the bundle layout $layout: $module" >&2; exit 1 ;;
esac

dump=$("$objdump" -p "$module")
if ! sed -n '/^Characteristics/,/^$/p' <<<"$dump" | grep -qE '^[[:space:]]+DLL$'; then
  echo "$module is not a DLL" >&2
  exit 1
fi

# The names of the export table: the lines after "[Ordinal/Name Pointer] Table" up to the blank line.
actual=$(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && NF == 0 { on = 0 } on { print $NF }' <<<"$dump" |
         LC_ALL=C sort)
expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "exports of $module differ:" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi

imports=$(awk '/DLL Name:/ { print $3 }' <<<"$dump")
if runtime=$(grep -iE '^(libstdc\+\+|libgcc|libwinpthread|libssp|libgomp)' <<<"$imports"); then
  echo "$module needs MinGW runtime DLLs: $runtime" >&2
  exit 1
fi
echo "exports: $(echo $actual); imports: $(echo $imports)"
