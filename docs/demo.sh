#!/usr/bin/env bash
# A full cycle of the file announcer on files it makes itself:
#   docs/demo.sh [DEMO_DIR] [BUILD_DIR]      (defaults: ./demo and the tree's build/)
# It builds nothing: the programs come from BUILD_DIR/bin, the stand-ins of the UTI
# programs and RESET and the screen viewer from BUILD_DIR/tests/standins.
#
# 1. DEMO_DIR gets a watched directory FILES with a few files, a UTI directory with the
#    stand-ins and PROCLAM.DEF; a first run takes the snapshot.
# 2. A file is added, one grows, one gets an older date; a later run announces them
#    through the real doscmd and the stand-ins.
# 3. The later run's screen, FILEMESS.UTI byte for byte (cat -A: ^M$ is CR LF, M-^? the
#    byte 0xFF that ends a message) and what the import stand-in received are printed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
demo="${1:-demo}"
build="$(cd "${2:-$here/build}" && pwd)"

for program in "$build/bin/proclam" "$build/bin/doscmd" \
               "$build/tests/standins/UTIHIGH" "$build/tests/standins/screen_view"; do
  if [[ ! -x "$program" ]]; then
    echo "demo: $program is missing; build first (cmake --build build)" >&2
    exit 1
  fi
done

rm -rf "$demo"
mkdir -p "$demo/FILES/OLDAREA" "$demo/UTI"
demo="$(cd "$demo" && pwd)"
cd "$demo"

# The UTI programs and RESET, as their stand-ins.
for name in UTIHIGH UTIIMPRT RLYHIGH RLYIMPRT RESET; do
  cp "$build/tests/standins/$name" UTI/
done

printf 'ALPHA archive\n' > FILES/ALPHA.ZIP
printf 'Read me first.\n' > FILES/README.TXT
printf 'a file with a long name\n' > FILES/my-archive-2026.tar.gz
touch -d '2 days ago' FILES/*

# The watched directory as a host path when its snapshot's name fits the 79 characters
# of a DOS name, else relative to this directory.
watched="$demo/FILES"
if (( ${#watched} + 12 > 79 )); then watched="FILES"; fi
printf 'MESSAGES.DEF\r\nY\r\n%s\r\nUTI\r\n2\r\n' "$watched" > PROCLAM.DEF

export COMSPEC="$build/bin/doscmd"
export PATH="$demo/UTI:$PATH"
view="$build/tests/standins/screen_view"

echo "== PROCLAM.DEF"
cat -A PROCLAM.DEF
echo
echo "== First run: takes the snapshot, announces nothing"
"$view" "$build/bin/proclam"
echo
echo "== The snapshot FILES/PROCLAM.DAT"
cat -A FILES/PROCLAM.DAT

printf 'NEW upload\n' > FILES/NEWFILE.TXT
printf 'ALPHA archive, second volume added\n' >> FILES/ALPHA.ZIP
touch -d '2 days ago' FILES/ALPHA.ZIP
touch -d '2001-09-15 14:30' FILES/README.TXT
echo
echo "== Added FILES/NEWFILE.TXT, grew FILES/ALPHA.ZIP, redated FILES/README.TXT"
echo
echo "== Later run: announces them"
"$view" "$build/bin/proclam"
echo
echo "== FILEMESS.UTI"
cat -A FILEMESS.UTI
echo
echo "== How the outside programs were called (CALLS.LOG)"
cat CALLS.LOG
echo
if cmp -s FILEMESS.UTI MSGBASE.TXT; then
  echo "== The import stand-in's message base MSGBASE.TXT received exactly FILEMESS.UTI:"
else
  echo "== The import stand-in's message base MSGBASE.TXT:"
fi
grep -a -c $'^\xff\r$' MSGBASE.TXT | sed 's/^/messages: /'
awk 'BEGIN { RS = "\r\n" } /^SYSOP$/ { n = 0 } { n++ } n == 3 { name = $0 }
     n == 4 { printf "  message %s: %s\n", $0, name }' MSGBASE.TXT

printf 'Another upload\n' > FILES/LATER.TXT
echo
echo "== Added FILES/LATER.TXT; a third run numbers on from the message base"
"$view" "$build/bin/proclam" | sed -n '1,10p;27p'
echo "HIGHNUM.TXT held $(tr -d '\r\n' < HIGHNUM.TXT); the new message is number $(sed -n '4p' FILEMESS.UTI | tr -d '\r')"
