#!/usr/bin/env bash
# Installs a Tavilo package into a clean Debian 12 made with debootstrap from this machine's
# package mirror, starts it headless there under Xvfb with a screenshot of its panel, removes the
# package and checks that the user's data stayed. Needs root (debootstrap, chroot, mounts).
# Usage: package-check.sh path/to/tavilo_<version>_amd64.deb
set -euo pipefail

deb=$(realpath "$1")
[[ $(id -u) -eq 0 ]] || { echo "package-check: run as root (debootstrap and chroot need it)" >&2; exit 1; }
here=$(cd "$(dirname "$0")/.." && pwd)
work="$here/build/package-check"
base="$work/debian12-base"   # made once, copied for every try so each starts clean
root="$work/debian12-try"
shot="$here/build/package-check-screenshot.png"

# The mirror this machine installs from, so the check works where only it is reachable.
mirror=$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)\/\?$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[[ -n "$mirror" ]] || mirror=$(sed -n 's/^deb \(http[^ ]*\/debian\)\/\? bookworm .*/\1/p' /etc/apt/sources.list 2>/dev/null | head -1)
[[ -n "$mirror" ]] || mirror=http://deb.debian.org/debian

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

if [[ ! -x "$base/usr/bin/apt-get" ]]; then
  echo "package-check: making a clean Debian 12 from $mirror"
  rm -rf "$base"
  mkdir -p "$work"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -20 "$work/debootstrap.log"; exit 1; }
fi
rm -rf "$root"
cp -a "$base" "$root"
for fs in proc sys dev; do
  mount --rbind "/$fs" "$root/$fs"
  mounted+=("$root/$fs")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")

inside() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "package-check: installing $name and Xvfb"
inside sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./tmp/$name xvfb xauth >/tmp/install.log 2>&1 || { tail -30 /tmp/install.log; exit 1; }" \
  || exit 1
inside dpkg-query -W -f='package-check: installed ${Package} ${Version}, ${Installed-Size} KiB\n' tavilo
version=$(inside tavilo --version)
echo "package-check: tavilo --version says: $version"
[[ "$version" == "tavilo "* ]] || { echo "package-check: unexpected version output" >&2; exit 1; }

echo "package-check: starting Tavilo under Xvfb"
inside sh -c 'mkdir -p /tmp/run && chmod 700 /tmp/run && XDG_RUNTIME_DIR=/tmp/run xvfb-run -a -s "-screen 0 1440x900x24" tavilo --screenshot /tmp/shot.png --quit-after 3' \
  || { echo "package-check: the headless launch failed" >&2; exit 1; }
cp "$root/tmp/shot.png" "$shot"
echo "package-check: screenshot of the panel: $shot"

# The launch saved the user's settings; removing the package must leave them.
[[ -f "$root/root/.config/Tavilo/preferences.json" ]] || { echo "package-check: no settings were saved" >&2; exit 1; }
inside sh -c 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tavilo >/dev/null'
[[ -f "$root/root/.config/Tavilo/preferences.json" ]] || { echo "package-check: removing the package removed the settings" >&2; exit 1; }
[[ ! -e "$root/usr/bin/tavilo" ]] || { echo "package-check: tavilo is still there after removal" >&2; exit 1; }
echo "package-check: removed; the user's settings are still there"
