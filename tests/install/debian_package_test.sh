#!/usr/bin/env bash
# Builds the Debian package of the build tree with cpack and checks what it holds:
#   debian_package_test.sh CPACK BUILD_DIR WORK_DIR
# The package is made in WORK_DIR (cpack -B), never in the source tree.
set -euo pipefail

cpack="$1"
build="$(cd "$2" && pwd)"
work="$3"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in dpkg dpkg-deb readelf; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (the test command installs it)" >&2; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" > cpack.log 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
shopt -s nullglob
packages=("$work"/*.deb)
[[ ${#packages[@]} -eq 1 ]] || fail "expected one package, found: ${packages[*]}"
deb="${packages[0]}"
arch=$(dpkg --print-architecture)
[[ "${deb##*/}" == bbs-sysop-tools_*-1_"$arch".deb ]] || fail "package file name ${deb##*/}"

# The contents: the six programs executable by all, their manual pages, the examples.
dpkg -c "$deb" > "$work/contents"
for program in proclam trelinit doscmd msghigh msgimport msgshow; do
  grep -Eq "^-rwxr-xr-x root/root .* \./usr/bin/$program\$" "$work/contents" ||
    fail "no executable ./usr/bin/$program in $(cat "$work/contents")"
  grep -Eq " \./usr/share/man/man1/$program\.1(\.gz)?\$" "$work/contents" ||
    fail "no manual page of $program in $(cat "$work/contents")"
done
for example in PROCLAM.DEF CONFMAIL.DEF; do
  grep -q " \./usr/share/doc/bbs-sysop-tools/examples/$example\$" "$work/contents" ||
    fail "no example $example"
done
grep -q " \./usr/share/doc/bbs-sysop-tools/copyright\$" "$work/contents" ||
  fail "no copyright file in $(cat "$work/contents")"
for unit in proclam@.service proclam@.path proclam@.timer; do
  grep -Eq "^-rw-r--r-- root/root .* \./usr/lib/systemd/system/$unit\$" "$work/contents" ||
    fail "no systemd unit $unit in $(cat "$work/contents")"
done
if grep -v ' \./usr/' "$work/contents" | grep -v ' \./$' | grep -q .; then
  fail "files outside /usr: $(grep -v ' \./usr/' "$work/contents")"
fi

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == bbs-sysop-tools ]] || fail "Package: $(field Package)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ $(field Priority) == optional ]] || fail "Priority: $(field Priority)"
[[ $(field Version) =~ ^[0-9]+\.[0-9]+\.[0-9]+-1$ ]] || fail "Version: $(field Version)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Depends) == *libc6* ]] || fail "Depends: $(field Depends)"
description=$(field Description)
[[ $(head -n 1 <<< "$description") == *"file announcer"* ]] || fail "Description: $description"
# Continuation lines of a long description begin with a blank; a paragraph break is " .".
if tail -n +2 <<< "$description" | grep -qv '^ '; then fail "Description layout: $description"; fi
grep -qx ' \.' <<< "$description" || fail "Description without paragraphs: $description"

# What it unpacks runs, and the examples kept their CR LF line ends.
dpkg-deb -x "$deb" "$work/root"
mkdir -p "$work/listed"
printf 'x\n' > "$work/listed/A.TXT"
"$work/root/usr/bin/doscmd" /C DIR "$work/listed" > "$work/listing" || fail "unpacked doscmd: status $?"
grep -q $'^A        TXT        2 ' "$work/listing" || fail "unpacked doscmd listing: $(cat -A "$work/listing")"
# Depends names the shared C++ library exactly when a program needs it (a build that
# links the C++ runtime into the programs needs libc6 alone).
needs_cxx=
for program in "$work/root/usr/bin/"*; do
  if readelf -d "$program" | grep -q 'NEEDED.*libstdc++'; then needs_cxx=1; fi
done
if [[ -n "$needs_cxx" ]]; then
  [[ $(field Depends) == *libstdc++6* ]] || fail "Depends without libstdc++6: $(field Depends)"
else
  [[ $(field Depends) != *libstdc++6* ]] || fail "Depends names libstdc++6, which no program needs: $(field Depends)"
fi
for example in PROCLAM.DEF CONFMAIL.DEF; do
  file="$work/root/usr/share/doc/bbs-sysop-tools/examples/$example"
  [[ $(grep -c $'\r$' "$file") -eq $(tr -cd '\n' < "$file" | wc -c) ]] ||
    fail "packaged $example lost its CR LF line ends"
done
echo "package ${deb##*/} holds the programs, their manual pages, the licence, the units and the examples"
