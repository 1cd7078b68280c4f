#!/usr/bin/env bash
# Checks the layering of the libraries under src/: a file of src/<lib>/ may include headers of
# its own library and of the libraries below it, never of one above or beside it, and only
# platform and ui may include Qt, X11 or PulseAudio headers. Prints every offending include
# with its file and line and exits with status 1 when there is one.
# Usage: check-layers.sh [path/to/src]
set -euo pipefail

src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}
src=${src%/}
[[ -d "$src" ]] || { echo "check-layers: no folder $src" >&2; exit 2; }

# What each library may include besides itself, lowest layer first:
#   base <- strings <- cue, scripts, documents <- core <- stats, follow, studio <- desktop <- platform;
#   app sits above the core libraries and desktop, ui above app and platform.
# Libraries on the same step (cue, scripts and documents; stats, follow and studio) stay independent.
declare -A allowed=(
  [base]=""
  [strings]="base"
  [cue]="base strings"
  [scripts]="base strings"
  [documents]="base strings"
  [core]="base strings cue scripts documents"
  [stats]="base strings cue scripts documents core"
  [follow]="base strings cue scripts documents core"
  [studio]="base strings cue scripts documents core"
  [desktop]="base strings cue scripts documents core stats follow studio"
  [platform]="base strings cue scripts documents core stats follow studio desktop"
  [app]="base strings cue scripts documents core stats follow studio desktop"
  [ui]="base strings cue scripts documents core stats follow studio desktop platform app"
)
# The only libraries that may talk to the window system or the sound server.
declare -A may_use_system=([platform]=1 [ui]=1)

problems=0
files=0
report() {  # file line include message
  echo "$1:$2: $3: $4"
  problems=$((problems + 1))
}

libs=()
for dir in "$src"/*/; do
  lib=$(basename "$dir")
  if [[ ! -v "allowed[$lib]" ]]; then
    echo "src/$lib: not in the layer table of $0; add it at its place in the order"
    problems=$((problems + 1))
    continue
  fi
  libs+=("$lib")
done
if [[ ${#libs[@]} -eq 0 ]]; then
  echo "check-layers: no library folders under $src" >&2
  exit 2
fi

quoted='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'
angled='^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*)>'
system='^(Q|X11/|pulse/)'

for lib in "${libs[@]}"; do
  while IFS= read -r -d '' file; do
    files=$((files + 1))
    shown="src/${file#"$src"/}"
    lineno=0
    while IFS= read -r line || [[ -n "$line" ]]; do
      lineno=$((lineno + 1))
      header=""
      if [[ "$line" =~ $quoted ]]; then
        header=${BASH_REMATCH[1]}
        include="#include \"$header\""
      elif [[ "$line" =~ $angled ]]; then
        header=${BASH_REMATCH[1]}
        include="#include <$header>"
      else
        continue
      fi

      if [[ "$header" =~ $system && ! -v "may_use_system[$lib]" ]]; then
        report "$shown" "$lineno" "$include" \
          "$lib may not include Qt, X11 or PulseAudio headers (only platform and ui may)"
        continue
      fi
      [[ "$include" == \#include\ \"* ]] || continue
      if [[ "$header" == ../* || "$header" == */../* ]]; then
        report "$shown" "$lineno" "$include" \
          "include other libraries by their folder name (\"<lib>/...\"), not by a relative path"
        continue
      fi
      [[ "$header" == */* ]] || continue
      other=${header%%/*}
      # A first component that is no library is a folder of this library (platform's x11/).
      [[ -v "allowed[$other]" ]] || continue
      [[ "$other" == "$lib" ]] && continue
      if [[ " ${allowed[$lib]} " != *" $other "* ]]; then
        report "$shown" "$lineno" "$include" \
          "$lib may not include $other, which is not below it (allowed: ${allowed[$lib]:-only $lib itself})"
      fi
    done <"$file"
  done < <(find "$src/$lib" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0 | sort -z)
done

if [[ $problems -gt 0 ]]; then
  echo "check-layers: $problems include(s) break the layering"
  exit 1
fi
echo "check-layers: $files files in ${#libs[@]} libraries, every include respects the layering"
