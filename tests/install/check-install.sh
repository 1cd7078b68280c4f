#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR with prefix /usr and checks that exactly the
# binary, the desktop entry, the icons, the AppStream metadata, the manual page and the
# copyright file land where desktops and Debian look for them, that every PNG has its size, and
# that the installed binary runs.
# Usage: check-install.sh CMAKE BUILD_DIR
set -euo pipefail

cmake=$1
build=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" "$cmake" --install "$build" --prefix /usr >/dev/null

sizes=(16 22 24 32 48 64 128 256)
expected=(
  usr/bin/tavilo
  usr/share/applications/tavilo.desktop
  usr/share/tavilo/Templates.json
  usr/share/icons/hicolor/scalable/apps/tavilo.svg
  usr/share/icons/hicolor/symbolic/apps/tavilo-symbolic.svg
  usr/share/metainfo/app.tavilo.Tavilo.metainfo.xml
  usr/share/man/man1/tavilo.1.gz
  usr/share/doc/tavilo/copyright
)
for size in "${sizes[@]}"; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/tavilo.png")
done

problems=0
fail() {
  echo "check-install: $*"
  problems=$((problems + 1))
}

installed=$(cd "$dest" && find . -type f -printf '%P\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [[ "$installed" != "$wanted" ]]; then
  fail "installed files differ from the expected ones (< installed, > expected):"
  diff <(echo "$installed") <(echo "$wanted") || true
fi

[[ -x "$dest/usr/bin/tavilo" ]] || fail "usr/bin/tavilo is not executable"
if ! version=$("$dest/usr/bin/tavilo" --version); then
  fail "the installed binary does not run"
elif [[ "$version" != "tavilo "* ]]; then
  fail "the installed binary printed '$version' for --version"
fi

# The installed binary finds its template catalog: the offline sample of a shipped template.
gateway_home=$(mktemp -d)
mkdir -p "$gateway_home/Tavilo"
printf '{"studioGatewayURL": "not a gateway"}' >"$gateway_home/Tavilo/preferences.json"
# Under the sanitizer build the leak checker would fail the run over Qt's process-lifetime
# allocations (the command runs a Qt event loop), as in the end-to-end tests.
if ! sample=$(ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME="$gateway_home" "$dest/usr/bin/tavilo" studio --template short-video \
    --field topic=tests --locale en 2>/dev/null); then
  fail "the installed binary did not generate from its template catalog"
elif [[ "$sample" != "## Hook"* ]]; then
  fail "the installed binary's studio printed '${sample:0:40}'"
fi
rm -rf "$gateway_home"

desktop="$dest/usr/share/applications/tavilo.desktop"
if [[ -f "$desktop" ]]; then
  grep -qx 'Exec=tavilo %f' "$desktop" || fail "the desktop entry does not start tavilo from the PATH"
  grep -qx 'Icon=tavilo' "$desktop" || fail "the desktop entry does not name the tavilo icon"
fi

# A PNG's width and height are the big-endian 32-bit numbers at bytes 16 and 20.
for size in "${sizes[@]}"; do
  png="$dest/usr/share/icons/hicolor/${size}x${size}/apps/tavilo.png"
  [[ -f "$png" ]] || continue
  # shellcheck disable=SC2207 # the bytes are numbers, split on white space on purpose
  header=($(od -An -tu1 -N24 "$png"))
  signature="${header[*]:0:8}"
  width=$(( (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19] ))
  height=$(( (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23] ))
  [[ "$signature" == "137 80 78 71 13 10 26 10" ]] || fail "${size}x${size}/apps/tavilo.png is not a PNG"
  [[ $width -eq $size && $height -eq $size ]] || fail "${size}x${size}/apps/tavilo.png is ${width}x${height}"
done

if [[ $problems -gt 0 ]]; then
  echo "check-install: $problems problem(s)"
  exit 1
fi
echo "check-install: ${#expected[@]} files in place"
