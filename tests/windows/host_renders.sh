#!/usr/bin/env bash
# host_renders.sh RUN HOST BUNDLE: tarvelo-host, cross-built, loads the Windows module under Wine (RUN starts a
# Windows program), describes it, and renders a file through it; with the format's bypass on, the output is
# the input unchanged (no latency at the default settings; 65536 is the format glue's bypass parameter). Every
# file it reads and writes may have a name beyond ASCII, and beyond what any one ANSI code page holds.
set -euo pipefail
run=$1
host=$2
bundle=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each run must end by itself: a module that cannot be unloaded leaves the host hanging at its exit.
run_host() {
  local status=0
  timeout 40 "$run" "$host" "$@" || status=$?
  if [ "$status" -eq 124 ]; then
    echo "tarvelo-host $1 did not finish within 40 s" >&2
  fi
  return "$status"
}

run_host info "$bundle" >"$work/info.txt"
grep -q 'class 0  "Tarvelo", category "Audio Module Class"' "$work/info.txt" || { cat "$work/info.txt"; exit 1; }
grep -q 'sub-categories "Fx|Dynamics"' "$work/info.txt" || { cat "$work/info.txt"; exit 1; }

python3 - "$work/in.wav" <<'PY'
import math, random, struct, sys
random.seed(7)
frames, rate = 22050, 44100
samples = []
for i in range(frames):
    for c in range(2):
        samples.append(0.25 * math.sin(2 * math.pi * (220 + 110 * c) * i / rate) + 0.05 * (random.random() - 0.5))
data = struct.pack('<%df' % len(samples), *samples)
fmt = struct.pack('<HHIIHHH', 3, 2, rate, rate * 8, 8, 32, 0)
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY

run_host render "$bundle" "$work/in.wav" "$work/out.wav" 2>"$work/render.log" || { cat "$work/render.log"; exit 1; }
run_host render "$bundle" "$work/in.wav" "$work/bypassed.wav" --set "65536=1" 2>"$work/bypass.log" ||
  { cat "$work/bypass.log"; exit 1; }

python3 - "$work/in.wav" "$work/out.wav" "$work/bypassed.wav" <<'PY'
import math, struct, sys
def samples(path):
    b = open(path, 'rb').read()
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(b):
        cid, size = b[pos:pos + 4], struct.unpack('<I', b[pos + 4:pos + 8])[0]
        if cid == b'fmt ':
            fmt = struct.unpack('<HHIIHH', b[pos + 8:pos + 24])
        elif cid == b'data':
            data = b[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    assert fmt and fmt[0] == 3 and fmt[5] == 32 and fmt[1] == 2, fmt
    return struct.unpack('<%df' % (len(data) // 4), data)
x, y, z = (samples(p) for p in sys.argv[1:4])
assert len(y) == len(x) and len(z) == len(x), (len(x), len(y), len(z))
assert all(math.isfinite(v) for v in y), "non-finite output"
assert y != x, "the processed output equals the input"
assert max(abs(v) for v in y) > 0.01, "the processed output is silent"
assert z == x, "the bypassed output differs from the input"
PY
# Samples beyond the float range, in and out: the lowest input level and the highest output level with the bands
# passed through give back what came in, which at 64 bits is beyond the float range; a float64 input beyond it
# reaches a plug-in at 32 bits as the largest float. Each comes out as the largest float of its sign.
python3 - "$work" <<'PY'
import struct, sys
def wav(path, samples, bits):
    data = struct.pack('<%d%s' % (len(samples), 'f' if bits == 32 else 'd'), *samples)
    fmt = struct.pack('<HHIIHHH', 3, 2, 48000, 48000 * bits // 4, bits // 4, bits, 0)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
    open(path, 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
largest = 3.4028234663852886e38
wav(sys.argv[1] + '/max.wav', [largest, -largest] * 4800, 32)
wav(sys.argv[1] + '/huge.wav', [1e300, -1e300] * 4800, 64)
PY
edge=(--set Input=-20 --set Output=20 --set "Low Bypass=0" --set "Mid Bypass=0" --set "High Bypass=0")
for case in max:64 huge:64 huge:32; do
  run_host render "$bundle" "$work/${case%:*}.wav" "$work/edge.wav" --precision "${case#*:}" "${edge[@]}" \
    2>"$work/edge.log" || { cat "$work/edge.log"; exit 1; }
  python3 - "$work/edge.wav" "$case" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
data = b[b.find(b'data') + 8:]
y = struct.unpack('<%df' % (len(data) // 4), data)
largest = 3.4028234663852886e38
assert len(y) == 9600 and list(y) == [largest, -largest] * 4800, (sys.argv[2], len(y), y[:4])
PY
done

# A file cut short of what its header declares is refused, and no output is written.
head -c 20000 "$work/max.wav" >"$work/cut.wav"
if run_host render "$bundle" "$work/cut.wav" "$work/cut-out.wav" 2>"$work/cut.log"; then
  echo "a cut WAV rendered"
  exit 1
fi
grep -q "the file ends after 2494 of the 4800 frames it declares" "$work/cut.log" || { cat "$work/cut.log"; exit 1; }
[ ! -e "$work/cut-out.wav" ] || { echo "a cut WAV left an output"; exit 1; }

# Latin and CJK names for the bundle's folder, IN, OUT, the side-chain, the states and the automation: each
# render equals the one with ASCII names. Wine hands the program its arguments from the locale's encoding.
export LC_ALL=C.UTF-8
named="$work/名前 ä"
mkdir -p "$named/plug-ins é" "$work/ascii"
cp -r "$bundle" "$named/plug-ins é/"
cp "$work/in.wav" "$named/ä.wav"
cp "$work/in.wav" "$named/音.wav"
cp "$work/in.wav" "$work/ascii/in.wav"
cp "$work/in.wav" "$work/ascii/sc.wav"
printf '0 Output -3\n0.1 Low Input 12\n' >"$named/é 自動.txt"
cp "$named/é 自動.txt" "$work/ascii/auto.txt"
named_bundle="$named/plug-ins é/$(basename "$bundle")"
run_host info "$named_bundle" >"$work/named-info.txt" 2>&1 || { cat "$work/named-info.txt"; exit 1; }
grep -q 'class 0  "Tarvelo"' "$work/named-info.txt" || { cat "$work/named-info.txt"; exit 1; }
for dir_names in "$named|ä.wav|é.wav|音.wav|é 自動.txt|状態 é.state|音 2.wav" \
                 "$work/ascii|in.wav|out.wav|sc.wav|auto.txt|s.state|out2.wav"; do
  IFS='|' read -r dir in out sc auto state out2 <<<"$dir_names"
  run_host render "$named_bundle" "$dir/$in" "$dir/$out" --sidechain "$dir/$sc" --automation "$dir/$auto" \
    --set "Low Sidechain=1" --save-state "$dir/$state" 2>"$work/named.log" || { cat "$work/named.log"; exit 1; }
  run_host render "$named_bundle" "$dir/$in" "$dir/$out2" --load-state "$dir/$state" 2>"$work/named.log" ||
    { cat "$work/named.log"; exit 1; }
done
cmp "$named/é.wav" "$work/ascii/out.wav"
cmp "$named/状態 é.state" "$work/ascii/s.state"
cmp "$named/音 2.wav" "$work/ascii/out2.wav"
! cmp -s "$work/ascii/out.wav" "$work/out.wav" || { echo "the automation and the side-chain changed nothing" >&2; exit 1; }

# A failure names the file as it was given, in one line.
status=0
run_host render "$named_bundle" "$named/無い ä.wav" "$named/x.wav" 2>"$work/missing.log" || status=$?
expected="tarvelo-host: cannot read audio file '$named/無い ä.wav': no such file"
# Windows ends the line with CR LF.
[ "$status" -eq 1 ] && [ "$(tr -d '\r' <"$work/missing.log")" = "$expected" ] ||
  { echo "exit $status, expected 1 and: $expected" >&2; cat "$work/missing.log" >&2; exit 1; }
echo "rendered through $(basename "$bundle") under Wine"
