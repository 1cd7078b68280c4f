#!/usr/bin/env python3
"""Voice-follow accuracy: speaks a script with espeak-ng one sentence at a time (so every
sentence's true start is known), runs `tavilo follow` on it and reports the share of
sentences reached, the lag from a sentence's start to the cursor entering it (median and
95th percentile), false forward jumps, backward jumps and the recogniser's real-time factor.

Usage: accuracy.py TAVILO SCRIPT [--engine system|local]
Each line of SCRIPT is one sentence. Variants: the whole script, with a paragraph (three
sentences) skipped, and with one sentence read twice. For the system engine it also gives the
word error rate of the recogniser on the whole script with the script's own language model
and with the model's general one."""
import os, re, statistics, subprocess, sys, tempfile, wave

GAP = 0.3  # seconds of silence between sentences


def speak(text, path):
    subprocess.run(["espeak-ng", "-v", "en-us", "-s", "165", "-w", path, text], check=True)


def build(sentences, order, folder):
    """Concatenates the spoken sentences in `order`; returns (wav path, [(index, start)])."""
    frames, starts, params = b"", [], None
    for n, i in enumerate(order):
        path = os.path.join(folder, f"s{i}.wav")
        if not os.path.exists(path):
            speak(sentences[i], path)
        with wave.open(path) as w:
            params = w.getparams()
            rate, width = w.getframerate(), w.getsampwidth()
            starts.append((i, len(frames) / (rate * width)))
            frames += w.readframes(w.getnframes()) + b"\0" * int(GAP * rate) * width
    out = os.path.join(folder, "-".join(map(str, order))[:60] + ".wav")
    with wave.open(out, "wb") as w:
        w.setparams(params)
        w.writeframes(frames)
    return out, starts


def follow(tavilo, script, audio, engine, *extra):
    run = subprocess.run([tavilo, "follow", "--script", script, "--audio", audio, "--engine", engine, *extra],
                         capture_output=True, text=True, check=True)
    moves, summary = [], {}
    for line in run.stdout.splitlines():
        m = re.match(r"\s*([\d.]+)\s+cursor\s+(\d+)\s+(\S+)\s+offset\s+(\d+)\s+line (\d+):", line)
        if m:
            moves.append((float(m.group(1)), int(m.group(2)), int(m.group(5)) - 1))
        elif ":" in line and not line.startswith("#"):
            key, value = line.split(":", 1)
            summary[key.strip()] = value.strip()
    return moves, summary


def measure(moves, starts, expected_back=0):
    true_start = {}
    for i, t in starts:
        true_start.setdefault(i, t)  # a reread sentence counts from its first reading
    reached, lags, false_jumps, back = {}, [], 0, 0
    previous = 0
    for t, cursor, line in moves:
        if cursor < previous:
            back += 1
        previous = cursor
        if line in true_start and line not in reached:
            reached[line] = t
        # Entering a sentence well before it is spoken is a false forward jump.
        if line in true_start and t + 1.0 < true_start[line]:
            false_jumps += 1
    for i, t in true_start.items():
        if i in reached and i != min(true_start):
            lags.append(reached[i] - t)
    lags.sort()
    p95 = lags[min(len(lags) - 1, int(round(0.95 * (len(lags) - 1))))] if lags else float("nan")
    return {
        "reached": f"{len(reached)}/{len(true_start)}",
        "lag median": f"{statistics.median(lags):.2f} s" if lags else "-",
        "lag p95": f"{p95:.2f} s",
        "false forward jumps": false_jumps,
        "backward jumps": f"{back} (expected {expected_back})",
    }


def words(text):
    return re.findall(r"[a-z0-9']+", text.lower().replace("\u2019", "'"))


def word_error_rate(reference, hypothesis):
    ref, hyp = words(reference), words(hypothesis)
    row = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        previous, row[0] = row[0], i
        for j, h in enumerate(hyp, 1):
            previous, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, previous + (r != h))
    return row[len(hyp)] / max(1, len(ref))


def main():
    tavilo, script = sys.argv[1], sys.argv[2]
    engine = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--engine" else "system"
    sentences = [s.strip() for s in open(script, encoding="utf-8") if s.strip()]
    n = len(sentences)
    variants = {
        "whole script": (list(range(n)), 0),
        "paragraph skipped": ([i for i in range(n) if i not in (4, 5, 6)], 0),
        "sentence reread": (list(range(4)) + [3] + list(range(4, n)), 1),
    }
    with tempfile.TemporaryDirectory() as folder:
        for name, (order, expected_back) in variants.items():
            audio, starts = build(sentences, order, folder)
            moves, summary = follow(tavilo, script, audio, engine)
            figures = measure(moves, starts, expected_back)
            figures["real-time factor"] = summary.get("real-time factor", "?").split(" ")[0]
            figures["load"] = summary.get("load", "?")
            print(f"{engine:6} {name:18} " + "  ".join(f"{k}: {v}" for k, v in figures.items()), flush=True)
        if engine == "system":
            audio, _ = build(sentences, list(range(n)), folder)
            reference = " ".join(sentences)
            for label, extra in (("script model", ()), ("general model", ("--general-model",))):
                _, summary = follow(tavilo, script, audio, engine, "--transcript", *extra)
                rate = word_error_rate(reference, summary.get("transcript", ""))
                print(f"{engine:6} word error rate, {label}: {rate * 100:.1f} %  "
                      f"(real-time factor {summary.get('real-time factor', '?').split(' ')[0]})", flush=True)


if __name__ == "__main__":
    main()
