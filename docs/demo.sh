#!/usr/bin/env bash
# A full cycle of the file announcer on files it makes itself:
#   docs/demo.sh [DEMO_DIR] [BUILD_DIR]      (defaults: ./demo and the tree's build/)
# It builds nothing: the programs come from BUILD_DIR/bin, the stand-in of RESET and the
# screen viewer from BUILD_DIR/tests/standins.
#
# 1. DEMO_DIR gets a watched directory FILES with a few files, a *.MSG message area
#    MSGAREA holding a welcome message, a UTI directory with msghigh and msgimport
#    linked under the UTI names (and the RESET stand-in) and PROCLAM.DEF; a first run
#    takes the snapshot.
# 2. A file is added, one grows, one gets an older date; a later run announces them
#    through the real doscmd and the adapters, which post them into MSGAREA.
# 3. The later run's screen, FILEMESS.UTI byte for byte (cat -A: ^M$ is CR LF, M-^? the
#    byte 0xFF that ends a message) and the message area as a reader lists it are
#    printed; a third run numbers on from the area.
# 4. When Debian's crashmail tosser is installed, it scans the area and exports the
#    messages to a second node, and the demo shows that it had nothing to complain of.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
demo="${1:-demo}"
build="$(cd "${2:-$here/build}" && pwd)"

for program in "$build/bin/proclam" "$build/bin/doscmd" "$build/bin/msghigh" \
               "$build/bin/msgimport" "$build/tests/standins/RESET" \
               "$build/tests/standins/screen_view"; do
  if [[ ! -x "$program" ]]; then
    echo "demo: $program is missing; build first (cmake --build build)" >&2
    exit 1
  fi
done

rm -rf "$demo"
mkdir -p "$demo/FILES/OLDAREA" "$demo/UTI" "$demo/MSGAREA"
demo="$(cd "$demo" && pwd)"
cd "$demo"

# The UTI programs: the *.MSG adapters, linked under the names the announcer calls.
# RESET, the relay's program, is a stand-in that records its call in CALLS.LOG.
ln -s "$build/bin/msghigh" UTI/UTIHIGH
ln -s "$build/bin/msgimport" UTI/UTIIMPRT
ln -s "$build/bin/msghigh" UTI/RLYHIGH
ln -s "$build/bin/msgimport" UTI/RLYIMPRT
cp "$build/tests/standins/RESET" UTI/

# The message area starts with a welcome message, posted by msgimport from an import
# file of the announcer's form.
printf '%s\r\n' ALL SYSOP Welcome 1 0 "$(date +%m/%d/%y)" "$(date +%H:%M)" PUBLIC TEXT: \
  'New and changed files are announced in this area.' '' $'\xff' > WELCOME.UTI
"$build/bin/msgimport" MSGAREA WELCOME.UTI
rm WELCOME.UTI

# The messages of a *.MSG area as a message reader lists them. Each header field ends
# at its NUL within its place; 1.msg, the tossers' high-water mark, is no message.
field() { head -c $(($2 + $3)) "$1" | tail -c "$3" | tr '\0' '\n' | head -n 1; }
messages() { ls "$1" | grep -i '^[0-9]*\.msg$' | sort -n | grep -v '^1\.'; }
list_area() {
  printf '%-4s %-14s %-7s %-14s %-20s %s\n' Msg From To Subject Date Attributes
  local file attr flags
  for file in $(messages "$1"); do
    attr=$(od -An -tu2 -j186 -N2 "$1/$file" | tr -d ' ')
    flags=""
    if (( attr & 1 )); then flags+="Pvt "; fi
    if (( attr & 8 )); then flags+="Snt "; fi
    if (( attr & 256 )); then flags+="Loc"; fi
    printf '%-4s %-14s %-7s %-14s %-20s %s\n' "${file%.*}" "$(field "$1/$file" 0 36)" \
      "$(field "$1/$file" 36 36)" "$(field "$1/$file" 72 72)" \
      "$(field "$1/$file" 144 20)" "$flags"
  done
}

printf 'ALPHA archive\n' > FILES/ALPHA.ZIP
printf 'Read me first.\n' > FILES/README.TXT
printf 'a file with a long name\n' > FILES/my-archive-2026.tar.gz
touch -d '2 days ago' FILES/*

# The watched directory as a host path when its snapshot's name fits the 79 characters
# of a DOS name, else relative to this directory.
watched="$demo/FILES"
if (( ${#watched} + 12 > 79 )); then watched="FILES"; fi
printf 'MSGAREA\r\nY\r\n%s\r\nUTI\r\n2\r\n' "$watched" > PROCLAM.DEF

export COMSPEC="$build/bin/doscmd"
export PATH="$demo/UTI:$PATH"
view="$build/tests/standins/screen_view"

echo "== PROCLAM.DEF"
cat -A PROCLAM.DEF
echo
echo "== The message area MSGAREA before the runs: $(ls MSGAREA | tr '\n' ' ')"
list_area MSGAREA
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
echo "== HIGHNUM.TXT, written by msghigh (UTI/UTIHIGH) before the messages were numbered"
cat -A HIGHNUM.TXT
echo
echo "== RESET (a stand-in) ran after the import (CALLS.LOG)"
cat CALLS.LOG
echo
echo "== The message area MSGAREA after msgimport (UTI/UTIIMPRT): $(ls MSGAREA | tr '\n' ' ')"
list_area MSGAREA
first="$(messages MSGAREA | sed -n 2p)"
echo
echo "== The text of MSGAREA/$first (each CR shown as a line end, the closing NUL dropped)"
tail -c +191 "MSGAREA/$first" | tr -d '\0' | tr '\r' '\n'

printf 'Another upload\n' > FILES/LATER.TXT
echo
echo "== Added FILES/LATER.TXT; a third run numbers on from the message area"
"$view" "$build/bin/proclam" | sed -n '1,10p;27p'
echo "HIGHNUM.TXT held $(tr -d '\r\n' < HIGHNUM.TXT); the new message is number $(sed -n '4p' FILEMESS.UTI | tr -d '\r')"
echo
echo "== The message area MSGAREA at the end"
list_area MSGAREA

if ! command -v crashmail > /dev/null; then
  echo
  echo "== crashmail is not installed, so no tosser scans the area (apt-get install crashmail)"
  exit 0
fi

# A tosser scan with a configuration of its own: this node 2:200/1 exports the area
# FILES, which is MSGAREA, to the node 2:200/2; packets stay unpacked in FIDO/PKT.
fido="$demo/FIDO"
mkdir -p "$fido/IN" "$fido/OUT" "$fido/TMP" "$fido/PKT" "$fido/BAD"
cat > "$fido/crashmail.prefs" <<PREFS
SYSOP "Sysop"
LOGFILE "$fido/crashmail.log"
LOGLEVEL 4
DUPEFILE "$fido/dupes" 200
DUPEMODE IGNORE
INBOUND "$fido/IN"
OUTBOUND "$fido/OUT"
TEMPDIR "$fido/TMP"
CREATEPKTDIR "$fido/TMP"
PACKETDIR "$fido/PKT"
STATSFILE "$fido/stats"
DEFAULTZONE 2
MSG_HIGHWATER
AKA 2:200/1.0
DOMAIN "FidoNet"
NODE 2:200/2.0 "" ""
AREA "BAD" 2:200/1.0 MSG "$fido/BAD"
AREA "FILES" 2:200/1.0 MSG "$demo/MSGAREA"
EXPORT 2:200/2.0
PREFS
echo
echo "== crashmail SCAN: the tosser exports the area's new messages to 2:200/2"
status=0
(cd "$fido" && HOME="$fido" crashmail SETTINGS "$fido/crashmail.prefs" SCAN) \
  > "$fido/scan.out" 2>&1 || status=$?
grep -E 'Exporting message|exported' "$fido/scan.out" || true
complaints="$(grep -c '^!' "$fido/crashmail.log" || true)"
echo "crashmail ended with status $status; complaint lines in its log: $complaints"
echo "packet for 2:200/2: $(ls "$fido/PKT")"
echo
echo "== The message area after the scan (Snt: exported; 1.msg holds the high-water mark)"
list_area MSGAREA
if (( status != 0 || complaints != 0 )); then exit 1; fi
