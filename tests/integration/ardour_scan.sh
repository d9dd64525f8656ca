#!/usr/bin/env bash
# ardour_scan.sh SCANNER BUNDLE: Ardour's VST3 scanner must load the module and list the class.
set -euo pipefail
scanner=${1:-}
bundle=$2
if [ -z "$scanner" ] || [ ! -x "$scanner" ]; then
  echo "ardour-vst3-scanner not found (Debian package ardour; scripts/install-deps installs it)" >&2
  exit 1
fi

# The scanner writes its cache below the user's cache folder: keep it out of the real one.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CACHE_HOME=$home/.cache
export LD_LIBRARY_PATH=$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

log=$home/scan.log
if ! timeout 60 "$scanner" -f -v "$bundle" >"$log" 2>&1; then
  cat "$log"
  echo "the scanner failed on $bundle" >&2
  exit 1
fi
cat "$log"
cache=$(find "$XDG_CACHE_HOME" -name '*.v3i' | head -n 1)
if [ -z "$cache" ]; then
  echo "the scanner wrote no cache entry" >&2
  exit 1
fi
for expected in 'uid="F2AEE70D00DE4F4E4372766E54727631"' 'name="Tarvelo"' 'vendor="Corvantis"' \
                'category="Fx|Dynamics"' 'version="1.0.0"' 'sdk-version="VST 3.7.6"' 'n_inputs="2"' \
                'n_outputs="2"' 'n_aux_inputs="2"'; do
  if ! grep -qF "$expected" "$cache"; then
    cat "$cache"
    echo "the scanner's entry lacks $expected" >&2
    exit 1
  fi
done
grep -q "Found Plugin: Tarvelo" "$log"
echo "ardour-vst3-scanner lists Tarvelo"
