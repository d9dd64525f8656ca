#!/usr/bin/env bash
# command_line.sh RUNNER CASES: the runner's command line. --help prints the usage (exit 0); a wrong option, a
# missing or unknown --isa value, a TARVELO_ISA that names no instruction set and a missing directory are
# refused in one line (exit 2) before any case runs; a failed --isa check names both sets.
set -uo pipefail
runner=$1
cases=$2
failures=0

# check WHAT EXPECTED_STATUS PATTERN ENV... -- ARGS...: one line on stdout or stderr, matching PATTERN.
check() {
  local what=$1 expected=$2 pattern=$3
  shift 3
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  local output status
  output=$(env "${env[@]}" "$runner" "$@" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}")
  status=$?
  if [ "$status" != "$expected" ] || ! grep -qE -- "$pattern" <<<"$output" || [ "$(wc -l <<<"$output")" != 1 ]; then
    echo "FAIL $what: exit $status (expected $expected), output:"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "ok   $what"
  fi
}

check "help" 0 '^usage: .*\[--isa sse2\|avx2\|avx512\] <case directory> \[case name \.\.\.\]$' -- --help
check "help after an option" 0 '^usage: ' -- --tolerance -h
check "unknown option" 2 'unknown option --fast' -- --fast "$cases"
check "--isa without a value" 2 '--isa needs sse2, avx2 or avx512' -- --isa
check "unknown --isa value" 2 '--isa is sse2, avx2 or avx512, not "sse3"' -- --isa sse3 "$cases"
check "TARVELO_ISA that names no set" 2 'TARVELO_ISA is sse2, avx2 or avx512, not "bogus"' TARVELO_ISA=bogus -- "$cases"
check "missing directory" 2 'not a directory: .*does-not-exist' -- "$cases/does-not-exist"

# The engine narrowed to SSE2 while AVX2 is checked for: the failure names both sets (a skip without AVX2).
output=$(TARVELO_ISA=sse2 "$runner" --isa avx2 "$cases" 2>&1 | tr -d '\r')
if ! grep -qE '^(FAIL: the engine runs sse2, not avx2 \(TARVELO_ISA=sse2\)|SKIP: this processor has no avx2)$' <<<"$output"; then
  echo "FAIL --isa check: $output"
  failures=$((failures + 1))
else
  echo "ok   --isa check names the sets"
fi
[ "$failures" = 0 ]
