#!/usr/bin/env bash
# command_line.sh REPOSITORY: every script in scripts/ answers --help with its usage line (exit 0) and refuses a
# wrong argument in one line (exit 2), before any work: the programs that do the work (cmake, apt-get, sox, wine,
# ...) are stand-ins here that note each call, and no call may be noted. Last, scripts/demo takes a relative
# output folder from where it is called.
set -uo pipefail
repo=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
for program in cmake ctest apt-get apt sudo dpkg-query ccache sox python3 wine wine64 wineserver nproc; do
  cat >"$work/bin/$program" <<STUB
#!/bin/sh
echo "$program \$*" >>"$work/calls"
# scripts/demo's check: every package counts as installed, so that install-deps lets it go on.
[ "$program" = dpkg-query ] && [ -n "\${STUB_ALL_INSTALLED:-}" ] && { echo "install ok installed"; exit 0; }
[ "$program" = nproc ] && { echo 1; exit 0; }
exit 1
STUB
  chmod +x "$work/bin/$program"
done
export PATH="$work/bin:$PATH"

# script | arguments (split at blanks) | exit status | what the one line says (extended regular expression)
cases=(
  "bench|--help|0|^usage: scripts/bench "
  "bench|--fast|2|^scripts/bench: '--fast' is not a Google Benchmark option"
  "bench-compare|--help|0|^usage: scripts/bench-compare "
  "bench-compare|--speed 2|2|^scripts/bench-compare: unknown option '--speed'"
  "bench-compare|--seconds 0|2|^scripts/bench-compare: --seconds expects a number above 0, not '0'"
  "bench-compare|--rounds|2|^scripts/bench-compare: --rounds expects a number above 0$"
  "bench-host-memory|--help|0|^usage: scripts/bench-host-memory "
  "bench-host-memory|/bin/true /nonexistent.vst3|2|^scripts/bench-host-memory: no VST3 bundle at '/nonexistent.vst3'"
  "bench-host-memory|/nonexistent/tarvelo-host|2|^scripts/bench-host-memory: no program at '/nonexistent/tarvelo-host'"
  "bench-host-memory|a b c|2|^scripts/bench-host-memory: takes HOST and BUNDLE at most, and 'c' is one too many"
  "bench-windows|--help|0|^usage: scripts/bench-windows "
  "bench-windows|0|2|^scripts/bench-windows: ROUNDS is a whole number of at least 1, not '0'"
  "bench-windows|five|2|^scripts/bench-windows: ROUNDS is a whole number of at least 1, not 'five'"
  "bench-windows|1 2|2|^scripts/bench-windows: takes ROUNDS only, and '2' is one too many"
  "build|--help|0|^usage: scripts/build "
  "build|relase|2|^scripts/build: unknown configuration 'relase'"
  "build|release --verbose|2|^scripts/build: '--verbose' is not a target name"
  "demo|--help|0|^usage: scripts/demo "
  "demo|--quiet|2|^scripts/demo: unknown option '--quiet'"
  "demo|a b|2|^scripts/demo: takes one OUTPUT_FOLDER, and 'b' is one too many"
  "install-deps|--help|0|^usage: scripts/install-deps "
  "install-deps|--benchmarks|2|^scripts/install-deps: unknown option '--benchmarks'"
  "test|--help|0|^usage: scripts/test "
  "test|release tasn|2|^scripts/test: unknown stage 'tasn'"
)

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

checked=()
for entry in "${cases[@]}"; do
  IFS='|' read -r script args expected pattern <<<"$entry"
  checked+=("$script")
  read -ra argv <<<"$args"
  rm -f "$work/calls"
  output=$(cd "$work" && "$repo/scripts/$script" "${argv[@]}" 2>&1 </dev/null)
  status=$?
  what="scripts/$script $args"
  if [ "$status" != "$expected" ]; then
    fail "$what: exit $status, not $expected: $output"
  elif [ "$(printf '%s\n' "$output" | wc -l)" != 1 ] || ! grep -qE -- "$pattern" <<<"$output"; then
    fail "$what: not the one line expected ($pattern): $output"
  elif [ -s "$work/calls" ]; then
    fail "$what: did work before answering: $(tr '\n' ';' <"$work/calls")"
  else
    echo "ok   $what"
  fi
done

# Every script is in the table, with its help and a wrong argument.
for path in "$repo"/scripts/*; do
  name=$(basename "$path")
  count=$(printf '%s\n' "${checked[@]}" | grep -cx -- "$name")
  [ "$count" -ge 2 ] || fail "scripts/$name has no rows in this test"
done

# A relative output folder of scripts/demo is the caller's (the run stops at the stand-in for cmake).
folder="tarvelo-demo-folder-test-$$"
mkdir "$work/caller"
(cd "$work/caller" && STUB_ALL_INSTALLED=1 "$repo/scripts/demo" "$folder" >/dev/null 2>&1)
if [ -e "$repo/$folder" ]; then
  rm -rf "${repo:?}/$folder"
  fail "scripts/demo $folder made its folder in the repository"
elif [ ! -d "$work/caller/$folder" ]; then
  fail "scripts/demo $folder made no folder where it was called"
else
  echo "ok   scripts/demo $folder makes its folder where it is called"
fi

[ "$failures" = 0 ]
