#!/usr/bin/env bash
# frames_match.sh LINUX_TOOL RUN WINDOWS_TOOL: the editor's frames drawn by the Windows build (under Wine, RUN
# starts a Windows program) are byte for byte those of the Linux build. Skipped (77) without a Linux build.
set -euo pipefail
linux_tool=$1
run=$2
windows_tool=$3
if [ ! -x "$linux_tool" ]; then
  echo "no Linux build of the frame writer at $linux_tool: build the release configuration first"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$linux_tool" "$work/linux.frames"
"$run" "$windows_tool" "$work/windows.frames"
[ -s "$work/linux.frames" ] || { echo "the Linux build wrote no frames"; exit 1; }
if ! cmp "$work/linux.frames" "$work/windows.frames"; then
  echo "the Windows build draws the editor differently from the Linux build"
  exit 1
fi
echo "frames equal ($(stat -c %s "$work/linux.frames") bytes)"
