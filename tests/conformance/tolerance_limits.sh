#!/usr/bin/env bash
# With --tolerance the runner accepts what another libm changes (last bits) and nothing larger: each kind of
# value is moved once just inside and once just outside its allowance, and a NaN where a number is expected
# stays a mismatch.
set -euo pipefail
runner=$1
cases=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# nudge <case dir> <what> <delta>: what is output, reduction or meter.
nudge() {
  mkdir -p "$1"
  cp "$cases"/defaults_44100.* "$1/"
  chmod u+w "$1"/*
  python3 - "$1" "$2" "$3" <<'PY'
import json, math, struct, sys
d, what, delta = sys.argv[1], sys.argv[2], sys.argv[3]
def nudge_f64(path, pick):
    data = bytearray(open(path, 'rb').read())
    values = list(struct.unpack('<%dd' % (len(data) // 8), data))
    i = pick(values)
    values[i] = math.nan if delta == 'nan' else values[i] + float(delta)
    open(path, 'wb').write(struct.pack('<%dd' % len(values), *values))
if what == 'output':
    nudge_f64(d + '/defaults_44100.out.f64', lambda v: 100)
elif what == 'reduction':
    # the frame-by-frame pass compares every value that is not NaN; take the first of them
    nudge_f64(d + '/defaults_44100.rdb.f64', lambda v: next(i for i, x in enumerate(v) if not math.isnan(x)))
else:
    path = d + '/defaults_44100.json'
    case = json.load(open(path))
    case['expected']['meter_values'][1][0] += float(delta)
    json.dump(case, open(path, 'w'))
PY
}

expect() { # expect pass|fail <name>
  if "$runner" --tolerance "$work/$2" >"$work/$2.log" 2>&1; then result=pass; else result=fail; fi
  if [ "$result" != "$1" ]; then
    echo "--tolerance: $2 should $1:"; cat "$work/$2.log"; exit 1
  fi
}

nudge "$work/output_inside" output 5e-7;        expect pass output_inside
nudge "$work/output_outside" output 2e-6;       expect fail output_outside
nudge "$work/output_nan" output nan;            expect fail output_nan
nudge "$work/reduction_inside" reduction 5e-10; expect pass reduction_inside
nudge "$work/reduction_outside" reduction 2e-9; expect fail reduction_outside
nudge "$work/meter_inside" meter 2e-5;          expect pass meter_inside
nudge "$work/meter_outside" meter 1e-4;         expect fail meter_outside

# Without the option the smallest of these is a mismatch.
if "$runner" "$work/output_inside" >/dev/null; then
  echo "the runner accepted a changed output without --tolerance"; exit 1
fi
echo "tolerances hold"
