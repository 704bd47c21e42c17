#!/usr/bin/env bash
# Checks the Debian package as a school's machine would meet it: its contents, lintian, then an
# install with apt into a throw-away Debian 12 root made with debootstrap, where sparkbench-sim
# runs, the program opens its window on this machine's X server, and `apt remove` takes every
# file away again. Needs root (debootstrap, chroot, bind mounts).
set -euo pipefail
[ "$(id -u)" -eq 0 ] || exec sudo "$0" "$@"
top=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls "$top"/sparkbench_*_"$(dpkg --print-architecture)".deb 2>/dev/null | tail -n 1)}
[ -f "$deb" ] || { echo "test-deb: no package; run make deb first" >&2; exit 1; }
fail() { echo "test-deb: $*" >&2; exit 1; }

echo "== contents"
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/sparkbench ./usr/bin/sparkbench-sim \
  ./usr/share/applications/app.sparkbench.Sparkbench.desktop \
  ./usr/share/metainfo/app.sparkbench.Sparkbench.metainfo.xml \
  ./usr/share/icons/hicolor/32x32/apps/app.sparkbench.Sparkbench.png \
  ./usr/share/icons/hicolor/192x192/apps/app.sparkbench.Sparkbench.png \
  ./usr/share/icons/hicolor/512x512/apps/app.sparkbench.Sparkbench.png \
  ./usr/share/icons/hicolor/scalable/apps/app.sparkbench.Sparkbench.svg \
  ./usr/share/man/man1/sparkbench.1.gz ./usr/share/man/man1/sparkbench-sim.1.gz \
  ./usr/share/doc/sparkbench/copyright ./usr/share/doc/sparkbench/changelog.gz; do
  grep -qxF "$f" <<<"$listing" || fail "the package lacks $f"
done
version=$(dpkg-deb -f "$deb" Version)
grep -q "release version=\"$version\"" <(dpkg-deb --fsys-tarfile "$deb" |
  tar -xOf - ./usr/share/metainfo/app.sparkbench.Sparkbench.metainfo.xml) ||
  fail "the metainfo does not name release $version"
dpkg-deb -f "$deb" Depends | grep -q 'libgtkmm-3.0' || fail "Depends was not computed"

echo "== lintian"
lint_status=0
lint=$(lintian --fail-on error,warning "$deb" 2>&1) || lint_status=$?
grep -v "running with root privileges" <<<"$lint" || true
[ "$lint_status" -eq 0 ] || fail "lintian found problems"

echo "== install into a fresh Debian 12 root"
work=$(mktemp -d /tmp/sparkbench-deb-test.XXXXXX)
root="$work/root"
mounts=()
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap failed"; }
cp /etc/resolv.conf "$root/etc/resolv.conf"
bind() { mkdir -p "$root$1"; mount --bind "$1" "$root$1"; mounts+=("$root$1"); }
mount -t proc proc "$root/proc"; mounts+=("$root/proc")
bind /dev
bind /var/cache/apt/archives  # the host's downloaded packages spare the network
bind /tmp/.X11-unix
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
in_root apt-get update -q >"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; fail "apt-get update failed"; }
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" \
  >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; fail "apt install failed"; }

echo "== installed files run"
in_root sparkbench-sim --help | grep -q '^usage: sparkbench-sim' || fail "sparkbench-sim --help"
cp "$top/examples/led-loop.json" "$root/tmp/"
in_root sparkbench-sim /tmp/led-loop.json | grep -q '"converged": true' || fail "sparkbench-sim on an example"
in_root test -f /usr/share/applications/app.sparkbench.Sparkbench.desktop || fail "launcher missing"
grep -q '^Exec=sparkbench$' "$root/usr/share/applications/app.sparkbench.Sparkbench.desktop"

echo "== the program starts"
# Xvfb takes a free display number itself and reports it once it accepts connections, so the
# program never meets another X server that happened to have a number picked here.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
number=""
read -r -t 120 number <"$work/display" || true
[[ "$number" =~ ^[0-9]+$ ]] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
display=":$number"
mkdir -p "$root/tmp/home"
# chroot and env exec, so $! is the program itself and gets the signal.
chroot "$root" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" HOME=/tmp/home \
  XDG_DATA_HOME=/tmp/home/data NO_AT_BRIDGE=1 sparkbench >"$work/app.log" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 300); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Sparkbench$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { cat "$work/app.log" >&2; fail "no Sparkbench window appeared"; }
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || { cat "$work/app.log" >&2; fail "the program ended with status $status"; }
[ -f "$root/tmp/home/data/app.sparkbench.Sparkbench/storage.sqlite3" ] || fail "no storage file was made"

echo "== apt remove"
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q sparkbench >>"$work/apt.log" 2>&1
left=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}' |
  while read -r f; do [ -e "$root$f" ] && echo "$f"; done || true)
[ -z "$left" ] || fail "files left after apt remove: $left"
# With no configuration files left, dpkg forgets the package altogether.
state=$(in_root dpkg-query -W -f='${db:Status-Status}' sparkbench 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = "not-installed" ] || fail "dpkg still lists sparkbench as $state"
echo "test-deb: $(basename "$deb") passed"
