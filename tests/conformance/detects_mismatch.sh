#!/usr/bin/env bash
# The conformance runner must fail on a case whose expected output differs in one bit, on a truncated
# input file and on a missing directory, and must name the case.
set -euo pipefail
runner=$1
cases=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy_case() {
  mkdir -p "$work/$1"
  cp "$cases"/defaults_44100.* "$work/$1/"
  chmod u+w "$work/$1"/*
}

copy_case flipped
python3 - "$work/flipped/defaults_44100.out.f64" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
data[8 * 100] ^= 1          # lowest mantissa bit of output 0, frame 100
open(path, 'wb').write(data)
PY
if out=$("$runner" "$work/flipped"); then
  echo "runner accepted a flipped output bit"; exit 1
fi
grep -q '^FAIL defaults_44100' <<<"$out" || { echo "no FAIL line for the case: $out"; exit 1; }

copy_case truncated
truncate -s 1000 "$work/truncated/defaults_44100.in.f64"
if "$runner" "$work/truncated" >/dev/null; then
  echo "runner accepted a truncated input file"; exit 1
fi

if "$runner" "$work/does-not-exist" 2>/dev/null; then
  echo "runner accepted a missing directory"; exit 1
fi
echo "mismatches detected"
