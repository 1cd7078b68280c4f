#!/usr/bin/env bash
# Reliability: kill -9 Tavilo over and over while it saves, and check after every kill that
# nothing the files held is damaged or lost. Every cycle starts Tavilo in the same private home,
# changes the speed (a preferences save) and, every fifth cycle, records a 3-second run ended by a
# reset (a statistics save), then kills it at a random moment inside the save. Checked after each kill:
# both files parse; the script and the three library scripts are intact; the speed is one that
# was set; the statistics hold every session they held before, plus at most the new one. At the
# end one clean launch must leave no temporary, damaged or recovery file behind.
# Usage: bench/kill-loop.sh [path/to/tavilo] [cycles]      (needs python3; uses Xvfb when no DISPLAY)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../build/release/tavilo}
cycles=${2:-1000}
[[ -x "$binary" ]] || { echo "no binary at $binary" >&2; exit 1; }
if [[ -z "${DISPLAY:-}" ]]; then
  exec "$here/../tools/with-xvfb.sh" "$0" "$binary" "$cycles"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state \
  XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_CONFIG_HOME/Tavilo" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
prefs=$XDG_CONFIG_HOME/Tavilo/preferences.json
stats=$XDG_DATA_HOME/Tavilo/rehearsal_stats.json

python3 - "$prefs" <<'PY'
import base64, json, sys
library = [{"id": "%08X-4F50-6172-8394-A5B6C7D8E9F0" % i, "title": t, "content": t + " — " + "稿子 " * 200,
            "updatedAt": 800000000.0 + i} for i, t in enumerate(["开场白", "Keynote", "Q&A"])]
prefs = {"hasSavedSession": True, "countdownBehavior": "never", "statsEnabled": True, "showSessionSummary": False,
         "script": "Good morning. " * 400, "speedPointsPerSecond": 80.0,
         "scriptLibraryV1": {"data": base64.b64encode(json.dumps(library).encode()).decode()}}
json.dump(prefs, open(sys.argv[1], "w"))
PY
script_sha=$(python3 -c 'import json,sys,hashlib; print(hashlib.sha1(json.load(open(sys.argv[1]))["script"].encode()).hexdigest())' "$prefs")

check() { # $1 = sessions held before the kill, $2 = 1 when a session was being recorded, $3 = speeds allowed
  python3 - "$prefs" "$stats" "$script_sha" "$1" "$2" "$3" <<'PY'
import base64, hashlib, json, os, sys
prefs_path, stats_path, sha, before, recording = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5] == "1"
speeds = [float(v) for v in sys.argv[6].split(",")]
p = json.load(open(prefs_path))
assert hashlib.sha1(p["script"].encode()).hexdigest() == sha, "script changed"
lib = json.loads(base64.b64decode(p["scriptLibraryV1"]["data"]))
assert [i["title"] for i in lib] == ["开场白", "Keynote", "Q&A"], "library changed"
assert p["speedPointsPerSecond"] in speeds, "speed %r not in %r" % (p["speedPointsPerSecond"], speeds)
n = len(json.load(open(stats_path))) if os.path.exists(stats_path) else 0
assert before <= n <= before + (1 if recording else 0), "sessions %d -> %d" % (before, n)
print(n, int(p["speedPointsPerSecond"]))
PY
}

wait_ready() {
  for _ in $(seq 1 200); do
    "$binary" --command state >/dev/null 2>&1 && return 0
    sleep 0.02
  done
  echo "Tavilo did not answer" >&2; return 1
}

sessions=0 speed=80 damaged=0 leftovers=0 stats_cycles=0
start=$(date +%s)
for ((i = 1; i <= cycles; i++)); do
  "$binary" >/dev/null 2>&1 &
  pid=$!
  wait_ready
  # What a killed save left is swept at launch, while the instance lock is held.
  if compgen -G "$XDG_CONFIG_HOME/Tavilo/.*.tmp-*" >/dev/null || compgen -G "$XDG_DATA_HOME/Tavilo/.*.tmp-*" >/dev/null; then
    echo "cycle $i: temporary files survived a launch" >&2; exit 1
  fi
  recording=0 allowed=$speed
  if ((i % 5 == 0)); then
    recording=1; stats_cycles=$((stats_cycles + 1))
    "$binary" --command startPause
    sleep 3.6
    "$binary" --command reset # the run ends and is recorded
    sleep "0.$(printf %03d $((RANDOM % 150)))"
  else
    # The saved speed is the one before the change or the one after it, nothing else.
    if ((speed <= 80)); then "$binary" --command speedUp; allowed="$speed,$((speed + 5))"
    else "$binary" --command speedDown; allowed="$speed,$((speed - 5))"; fi
    # Inside the 250 ms debounce plus the 100 ms write-behind, or just past it.
    sleep "0.$((200 + RANDOM % 300))"
  fi
  kill -9 "$pid"; wait "$pid" 2>/dev/null || true
  for f in "$XDG_CONFIG_HOME"/Tavilo/.*.tmp-* "$XDG_DATA_HOME"/Tavilo/.*.tmp-*; do [[ -e $f ]] && leftovers=$((leftovers + 1)); done
  if ! result=$(check "$sessions" "$recording" "$allowed"); then
    damaged=$((damaged + 1)); echo "cycle $i: DAMAGED OR LOST" >&2; exit 1
  fi
  read -r sessions speed <<<"$result"
  if compgen -G "$XDG_CONFIG_HOME/Tavilo/*.unreadable-*" >/dev/null || compgen -G "$XDG_DATA_HOME/Tavilo/*.unreadable-*" >/dev/null; then
    echo "cycle $i: a file was found damaged" >&2; exit 1
  fi
  ((i % 50 == 0)) && echo "cycle $i: $sessions sessions, $leftovers temporary files left by kills so far"
done
"$binary" --quit-after 0.5 >/dev/null 2>&1
left=$(find "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" -name '.*.tmp-*' -o -name '*.unreadable-*' -o -name '*.recovery-*' | wc -l)
echo "cycles: $cycles ($stats_cycles with a statistics save) in $(( $(date +%s) - start )) s"
echo "damaged or lost: $damaged; sessions recorded: $sessions; temporary files left by kills: $leftovers, left after the final launch: $left"
[[ $left -eq 0 ]]
