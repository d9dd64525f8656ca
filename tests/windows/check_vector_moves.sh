#!/usr/bin/env bash
# check_vector_moves.sh OBJDUMP MODULE...: the modules hold AVX2 and AVX-512 code, and no aligned move of a 32- or
# 64-byte vector register: GCC keeps the 64-bit Windows stack aligned to 16 bytes only, so such a move of a
# spilled register would fault on every other call.
set -euo pipefail
objdump=$1
shift
for module in "$@"; do
  dump=$("$objdump" -d --no-show-raw-insn "$module")
  if ! grep -qE '%ymm' <<<"$dump" || ! grep -qE '%zmm' <<<"$dump"; then
    echo "$module: no AVX2 or no AVX-512 code" >&2
    exit 1
  fi
  aligned=$(grep -E '\s(vmovap[sd]|vmovdqa(32|64)?)\s.*%[yz]mm' <<<"$dump" || true)
  if [ -n "$aligned" ]; then
    echo "$module: aligned moves of wide vector registers:" >&2
    head -5 <<<"$aligned" >&2
    exit 1
  fi
done
