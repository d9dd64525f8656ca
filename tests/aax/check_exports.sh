#!/bin/sh
# check_exports.sh MODULE: the AAX module lies in its bundle and exports the seven module entries, nothing else.
set -eu
module=$1
case "$module" in
  */Tarvelo.aaxplugin/Contents/x64/Tarvelo.aaxplugin) ;;
  *) echo "not in the bundle layout: $module" >&2; exit 1 ;;
esac
expected="ACFCanUnloadNow
ACFGetClassFactory
ACFGetSDKVersion
ACFRegisterComponent
ACFRegisterPlugin
ACFShutdown
ACFStartup"
actual=$(nm -D --defined-only "$module" | awk '{ print $NF }' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ from the seven module entries:" >&2
  echo "$actual" >&2
  exit 1
fi
