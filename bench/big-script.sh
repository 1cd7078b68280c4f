#!/usr/bin/env bash
# A long script: time from exec of tavilo to its first painted panel frame, and the process's
# peak resident memory, with a saved session whose script is SIZE megabytes (10^6 bytes) of
# UTF-8, in a fresh XDG home under a private Xvfb. The script is mixed English and Chinese
# paragraphs, stretches of it under "#" cue headings with time budgets and stretches without.
# Each size runs RUNS times; every run and the median are printed. The frame is the one
# TAVILO_TRACE_STARTUP=1 reports (the panel with its text drawn and handed to the X server); the
# peak is the kernel's high-water mark of resident memory (VmHWM) once the process has settled
# (used no CPU time for half a second), so it includes measuring the rest of the text.
# Usage: bench/big-script.sh [path/to/tavilo] [sizes in MB, comma-separated] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../build/release/tavilo}
sizes=${2:-10}
runs=${3:-3}
[[ -x "$binary" ]] || { echo "no binary at $binary (run: make run, or cmake --build build/release)" >&2; exit 1; }

# Writes preferences.json with a saved session holding a script of $1 megabytes into $2.
write_preferences() {
  python3 - "$1" "$2" <<'PY'
import json, random, sys
megabytes, path = float(sys.argv[1]), sys.argv[2]
target = int(megabytes * 1_000_000)
random.seed(17)
english = ("we want every listener to leave with one clear idea about how the new tools change "
           "the way small teams plan their week and measure what matters to customers in the "
           "first month after launch while keeping costs low and quality high").split()
chinese = ["今天", "我们", "想和大家", "聊一聊", "新的", "工具", "如何", "改变", "小团队", "计划",
           "每一周", "的工作", "并且", "衡量", "真正", "重要的", "事情", "客户", "第一个月",
           "发布之后", "成本", "质量", "保持", "提高", "简单", "清楚"]
def english_sentence():
    words = [random.choice(english) for _ in range(random.randint(8, 18))]
    return " ".join(words).capitalize() + random.choice([".", ".", "?", "!"])
def chinese_sentence():
    return "".join(random.choice(chinese) for _ in range(random.randint(6, 14))) + random.choice(["。", "。", "？", "！"])
def paragraph():
    kind = random.random()
    if kind < 0.45:
        return " ".join(english_sentence() for _ in range(random.randint(2, 6)))
    if kind < 0.9:
        return "".join(chinese_sentence() for _ in range(random.randint(2, 6)))
    # Mixed within a paragraph, as a talk quoting names and terms does.
    return " ".join(random.choice([english_sentence, chinese_sentence])() for _ in range(random.randint(2, 5)))
parts, size, point = [], 0, 0
while size < target:
    # Half of the stretches start with a cue heading, half are plain paragraphs.
    if random.random() < 0.5:
        point += 1
        minutes, seconds = random.randint(0, 4), random.choice([0, 15, 30, 45])
        heading = random.choice([f"# Point {point} [{minutes}:{seconds:02d}]", f"## 第{point}部分 [{minutes}:{seconds:02d}]"])
        parts.append(heading)
        size += len(heading.encode()) + 1
        if random.random() < 0.3:
            parts.append("> " + english_sentence())
            size += len(parts[-1].encode()) + 1
    for _ in range(random.randint(3, 12)):
        text = paragraph()
        parts.append(text)
        size += len(text.encode()) + 1
        parts.append("")
        size += 1
script = "\n".join(parts)
with open(path, "w", encoding="utf-8") as f:
    json.dump({"hasSavedSession": True, "countdownBehavior": "never", "appLanguage": "en", "script": script},
              f, ensure_ascii=False)
print(len(script.encode()))
PY
}

measure() {
  IFS=, read -r -a size_list <<<"$sizes"
  for size in "${size_list[@]}"; do
    times=()
    settle_times=()
    peaks=()
    for ((i = 0; i < runs; i++)); do
      home=$(mktemp -d)
      mkdir -p "$home/c/Tavilo" "$home/r"
      chmod 700 "$home/r"
      bytes=$(write_preferences "$size" "$home/c/Tavilo/preferences.json")
      start=$(date +%s%N)
      HOME=$home XDG_CONFIG_HOME=$home/c XDG_DATA_HOME=$home/d XDG_STATE_HOME=$home/s XDG_RUNTIME_DIR=$home/r \
        TAVILO_TRACE_STARTUP=1 "$binary" >/dev/null 2>"$home/err" &
      pid=$!
      # The peak is read once the first frame is out and the loop has settled for a moment, so
      # it covers reading, laying out and showing the script.
      painted=""
      for ((tick = 0; tick < 6000; tick++)); do
        [[ -z "$painted" ]] && kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
        painted=$(sed -n 's/.*first panel frame at \([0-9]*\) ns.*/\1/p' "$home/err")
      done
      peak=""
      settled=""
      if [[ -n "$painted" ]]; then
        # The rest of the script is measured in the background after the first frame: the
        # process has settled when it used no CPU time over half a second.
        ticks() { awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo gone; }
        before=$(ticks)
        for ((tick = 0; tick < 240; tick++)); do
          sleep 0.5
          after=$(ticks)
          [[ "$after" == "$before" ]] && break
          before=$after
        done
        settled=$(((($(date +%s%N) - start) / 1000000) - 500))
        peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      fi
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      rm -rf "$home"
      if [[ -z "$painted" || -z "$peak" ]]; then
        echo "$size MB run $i: no frame reported" >&2
        continue
      fi
      ms=$(((painted - start) / 1000000))
      mb=$((peak / 1024))
      times+=("$ms")
      peaks+=("$mb")
      settle_times+=("$settled")
      echo "$size MB ($bytes bytes) run $i: first panel frame ${ms} ms, settled after about ${settled} ms," \
        "peak RSS ${mb} MiB"
    done
    [[ ${#times[@]} -gt 0 ]] || continue
    sorted_times=($(printf '%s\n' "${times[@]}" | sort -n))
    sorted_settled=($(printf '%s\n' "${settle_times[@]}" | sort -n))
    sorted_peaks=($(printf '%s\n' "${peaks[@]}" | sort -n))
    middle=$((${#times[@]} / 2))
    echo "$size MB script, median over ${#times[@]} runs: first panel frame ${sorted_times[$middle]} ms," \
      "settled after about ${sorted_settled[$middle]} ms, peak RSS ${sorted_peaks[$middle]} MiB"
  done
}

if [[ -z "${DISPLAY:-}" ]]; then
  export -f measure write_preferences
  export binary sizes runs
  exec "$here/../tools/with-xvfb.sh" bash -c measure
fi
measure
