#!/usr/bin/env bash
# install_oracles.sh BUILD_DIR: puts the outside readers that check the JAM writer under
# BUILD_DIR/oracle, once: Debian's arm64 crashmail (run under qemu-user-static, since
# the amd64 and i386 builds misread JAM), the i386 jamnntpd with its C library (run with
# its own loader, or under qemu-user-static where the kernel runs no i386 code), and the
# npm package fidonet-jam. Nothing is installed for the system besides qemu-user-static
# and the package architectures; the arm64 crashmail is extracted, not installed, as it
# would replace the amd64 package that the *.MSG tests use. Ends non-zero when any of
# them cannot be had, so that the tests needing them fail.
set -euo pipefail
build=$(cd "${1:?usage: install_oracles.sh BUILD_DIR}" && pwd)
oracle=$build/oracle
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$oracle"
exec 9>"$oracle/.lock"
flock 9 # ctest may start several builds' set-ups at once

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
export DEBIAN_FRONTEND=noninteractive

# The architectures read whole before they are searched: grep -q in a pipe may end
# before dpkg has written them all, which pipefail takes for a failure.
have_arch() {
  local archs
  archs=$(dpkg --print-architecture && dpkg --print-foreign-architectures)
  grep -qx "$1" <<<"$archs"
}
need_arch() {
  if ! have_arch "$1"; then
    if [ -n "$sudo" ] && ! command -v sudo >/dev/null; then
      echo "install_oracles.sh: the package architecture $1 is not set up (dpkg has" \
        "$(dpkg --print-foreign-architectures | paste -sd' ') besides its own); as root:" \
        "dpkg --add-architecture $1 && apt-get update" >&2
      exit 1
    fi
    $sudo dpkg --add-architecture "$1"
    updated=no
  fi
}
updated=yes
need_arch arm64
need_arch i386
[ "$updated" = yes ] || $sudo apt-get update -q

bash "$here/need_packages.sh" qemu-user-static crashmail

# Debian packages of other architectures, extracted into a root of their own.
extract() {
  local dir=$1
  shift
  [ -f "$dir/.done" ] && return 0
  rm -rf "$dir"
  mkdir -p "$dir/debs"
  (cd "$dir/debs" && apt-get download -q "$@") ||
    { $sudo apt-get update -q && (cd "$dir/debs" && apt-get download -q "$@"); }
  for d in "$dir"/debs/*.deb; do dpkg-deb -x "$d" "$dir/root"; done
  touch "$dir/.done"
}
extract "$oracle/arm64" crashmail:arm64 libc6:arm64 libgcc-s1:arm64
extract "$oracle/i386" jamnntpd:i386 libc6:i386

if [ ! -f "$oracle/npm/.done" ]; then
  rm -rf "$oracle/npm"
  mkdir -p "$oracle/npm"
  (cd "$oracle/npm" && npm install --no-audit --no-fund --silent fidonet-jam@4.0.6)
  touch "$oracle/npm/.done"
fi

test -x "$oracle/arm64/root/usr/bin/crashmail"
test -x "$oracle/i386/root/usr/sbin/jamnntpd" || test -x "$oracle/i386/root/usr/bin/jamnntpd"
test -f "$oracle/npm/node_modules/fidonet-jam/package.json"
command -v qemu-aarch64-static >/dev/null
command -v qemu-i386-static >/dev/null
command -v node >/dev/null
