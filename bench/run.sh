#!/usr/bin/env bash
# Scale and speed of the file announcer against the cost of listing the directory.
#
#   bench/run.sh [-n RUNS] [-d DIR] [-b BUILD_DIR] [SIZE...]
#
#   RUNS       counted runs of every measurement (default 5; one more, uncounted, warms up)
#   DIR        where the watched directories are made (default /tmp); a fresh directory
#              is made inside it and removed at the end
#   BUILD_DIR  the build tree with bin/proclam and bin/doscmd (default build/)
#   SIZE...    files in the watched directory (default 1000 10000 100000)
#
# For every size it makes a watched directory of empty and sparse files, takes the first
# snapshot, then resizes 1%, redates 1% and adds 1% of the files. Then, round after round
# and one after the other, it times:
#   ls -l            ls -l of the directory into a file
#   ls+diff          the naive job: ls -l into a new file and diff it with the last one
#   doscmd DIR       the command interpreter's listing into a file
#   proclam first    a first run (no snapshot yet: the listing and the snapshot)
#   proclam later    a later run against the first snapshot: 3% of the files announced
#   proclam pty      the same later run in a pseudo-terminal, drawing the screen
# and prints the medians, the ratios to ls -l of the same round set, the peak resident
# memory of a later run (GNU time), and the bytes that the later run writes to the
# terminal. Nothing is asserted: the figures are the output.
set -euo pipefail
export LC_ALL=C

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=5
base_dir=/tmp
build="$here/build"
while getopts "n:d:b:h" option; do
  case "$option" in
    n) runs="$OPTARG" ;;
    d) base_dir="$OPTARG" ;;
    b) build="$OPTARG" ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 10000 100000)
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "bench: RUNS must be a positive number" >&2; exit 2; }
for size in "${sizes[@]}"; do
  [[ "$size" =~ ^[1-9][0-9]*$ ]] || { echo "bench: $size is no size" >&2; exit 2; }
done
build="$(cd "$build" && pwd)"
proclam="$build/bin/proclam"
doscmd="$build/bin/doscmd"
for program in "$proclam" "$doscmd"; do
  [[ -x "$program" ]] || { echo "bench: $program is missing; build first" >&2; exit 1; }
done
for tool in setsid truncate touch diff "${CXX:-c++}"; do
  command -v "$tool" > /dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
if ((BASH_VERSINFO[0] < 5)); then
  echo "bench: needs bash 5 (EPOCHREALTIME)" >&2
  exit 1
fi

# proclam draws on the controlling terminal: the plain runs must have none, so the whole
# benchmark runs in a session of its own. The pty runs get their terminal from pty_run.
# A Ctrl-C typed at the terminal reaches only this process, so it is passed on to the
# whole session, whose script then removes its files.
if [[ -z "${PROCLAM_BENCH_DETACHED:-}" ]] && (: < /dev/tty) 2> /dev/null; then
  PROCLAM_BENCH_DETACHED=1 setsid "$0" -n "$runs" -d "$base_dir" -b "$build" \
    "${sizes[@]}" < /dev/null &
  session=$!
  trap 'kill -TERM -- "-$session" 2> /dev/null' INT TERM
  status=0
  wait "$session" || status=$?
  if ((status > 128)); then wait "$session" || status=$?; fi
  exit "$status"
fi

gnu_time=
if /usr/bin/time -f %M true > /dev/null 2>&1; then gnu_time=/usr/bin/time; fi

root="$(mktemp -d "$base_dir/proclam-bench.XXXXXX")"
trap 'rm -rf "$root"' EXIT
trap 'exit 130' INT TERM

# The pty runs: the program with an 80x25 pseudo-terminal, what it draws kept in a file.
pty_run="$root/pty_run"
"${CXX:-c++}" -std=c++20 -O2 -o "$pty_run" "$here/bench/pty_run.cc"

# The outside programs: the project's stand-ins when the build has them, else no-op
# scripts (HIGH writes the number 0, IMPRT and RESET do nothing).
standins="$build/tests/standins"
uti="$root/UTI"
mkdir -p "$uti"
if [[ -x "$standins/UTIHIGH" && -x "$standins/UTIIMPRT" ]]; then
  cp "$standins/UTIHIGH" "$standins/UTIIMPRT" "$uti/"
  uti_kind="the project's stand-ins (build/tests/standins)"
else
  printf '#!/bin/sh\nprintf "0\\r\\n" > "$2"\n' > "$uti/UTIHIGH"
  printf '#!/bin/sh\n' > "$uti/UTIIMPRT"
  chmod +x "$uti/UTIHIGH" "$uti/UTIIMPRT"
  uti_kind="no-op scripts"
fi
export COMSPEC="$doscmd"
export PATH="$uti:$PATH"

# For the memory of proclam alone: a command interpreter whose DIR copies a listing that
# doscmd made beforehand, so that no child holds more than a few MB.
listing_comspec="$root/listing_comspec"
printf '#!/bin/sh\ncase "$1" in\n  "/C DIR "*) exec cp "$BENCH_LISTING" PROCLAM.DIR ;;\n  *) exec "$BENCH_DOSCMD" "$1" ;;\nesac\n' > "$listing_comspec"
chmod +x "$listing_comspec"

now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

# The median of the numbers given, in the same unit.
median() {
  local sorted
  sorted=($(printf '%s\n' "$@" | sort -n))
  local n=${#sorted[@]}
  if ((n % 2)); then
    echo "${sorted[n / 2]}"
  else
    echo $(((sorted[n / 2 - 1] + sorted[n / 2]) / 2))
  fi
}

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "met" : "NOT MET") }'; }

# Makes count files NAME-PREFIX000000.EXT from first on in group directory dir, in 50
# groups of sizes (sparse) and dates, so that every listing column varies. One file in
# 20 has a long name, as uploads do, and is listed under its alias.
make_files() {
  local dir=$1 prefix=$2 first=$3 count=$4
  local group
  for ((group = 0; group < 50; group++)); do
    local names=()
    local i
    for ((i = first + group; i < first + count; i += 50)); do
      if ((i % 20 == 7)); then
        printf -v name '%s-upload-%06d.tar.gz' "$prefix" "$i"
      else
        printf -v name '%s%06d.ZIP' "${prefix:0:2}" "$i"
      fi
      names+=("$dir/$name")
    done
    ((${#names[@]})) || continue
    printf '%s\0' "${names[@]}" | xargs -0 truncate -s $((group * 104729 + 17))
    printf '%s\0' "${names[@]}" | xargs -0 touch -d "2025-0$((group % 9 + 1))-1$((group % 10)) 1$((group % 10)):$((group + 10)):00"
  done
}

# Every step-th file of the directory from the offset-th on, in listing order.
every_nth() {
  local dir=$1 offset=$2 step=$3
  ls "$dir" | grep -v '^PROCLAM\.DAT$' | awk -v o="$offset" -v s="$step" -v d="$dir" \
    '(NR - 1) % s == o { print d "/" $0 }'
}

results=()  # one line per size, for the summary

bench_size() {
  local size=$1
  local work="$root/$size"
  local files="$work/FILES"
  mkdir -p "$files"
  cd "$work"
  printf 'MESSAGES.DEF\r\nN\r\nFILES\r\nUTI\r\n2\r\n' > PROCLAM.DEF
  ln -s "$uti" UTI

  local t0 t1
  t0=$(now_us)
  make_files "$files" F 0 "$size"
  t1=$(now_us)
  local made_ms
  made_ms=$(ms $((t1 - t0)))

  # The first snapshot and the last listing of the naive job, then the changes.
  "$proclam" > /dev/null
  cp FILES/PROCLAM.DAT first.dat
  ls -l FILES > old.ls
  local hundredth=$(((size + 99) / 100))
  every_nth FILES 10 100 | xargs -r truncate -s +1000
  every_nth FILES 20 100 | xargs -r touch -d '2001-09-15 14:30'
  make_files "$files" NEW "$size" "$hundredth"
  local entries
  entries=$(ls FILES | wc -l)
  rm -f FILES/PROCLAM.DAT

  local dir_t=() first_t=() later_t=() pty_t=() ls_t=() naive_t=()
  local pty_bytes=0 messages=0 round
  for ((round = 0; round <= runs; round++)); do
    rm -f FILES/PROCLAM.DAT  # every listing sees the same entries
    t0=$(now_us); ls -l FILES > new.ls; t1=$(now_us)
    ((round)) && ls_t+=($((t1 - t0)))

    t0=$(now_us); ls -l FILES > new.ls; diff old.ls new.ls > changes.diff || true; t1=$(now_us)
    ((round)) && naive_t+=($((t1 - t0)))

    t0=$(now_us); "$doscmd" /C DIR FILES \> listing.dir; t1=$(now_us)
    ((round)) && dir_t+=($((t1 - t0)))

    rm -f FILES/PROCLAM.DAT
    t0=$(now_us); "$proclam" > /dev/null; t1=$(now_us)
    ((round)) && first_t+=($((t1 - t0)))

    cp first.dat FILES/PROCLAM.DAT
    rm -f MSGBASE.TXT CALLS.LOG
    t0=$(now_us); "$proclam" > /dev/null; t1=$(now_us)
    ((round)) && later_t+=($((t1 - t0)))
    messages=$(grep -a -c $'^\xff\r$' FILEMESS.UTI || true)

    cp first.dat FILES/PROCLAM.DAT
    rm -f MSGBASE.TXT CALLS.LOG
    t0=$(now_us)
    "$pty_run" terminal.out "$proclam"
    t1=$(now_us)
    ((round)) && pty_t+=($((t1 - t0)))
    pty_bytes=$(wc -c < terminal.out)
  done

  # GNU time reports the largest of the process and the children it waited for.
  local peak="n/a" dir_peak="n/a" own_peak="n/a"
  if [[ -n "$gnu_time" ]]; then
    cp first.dat FILES/PROCLAM.DAT
    rm -f MSGBASE.TXT CALLS.LOG
    peak=$("$gnu_time" -f %M "$proclam" 2>&1 > /dev/null | tail -1)
    rm -f FILES/PROCLAM.DAT
    dir_peak=$("$gnu_time" -f %M "$doscmd" /C DIR FILES \> listing.dir 2>&1 | tail -1)
    cp first.dat FILES/PROCLAM.DAT
    rm -f MSGBASE.TXT CALLS.LOG
    own_peak=$(BENCH_LISTING="$work/listing.dir" BENCH_DOSCMD="$doscmd" \
      COMSPEC="$listing_comspec" "$gnu_time" -f %M "$proclam" 2>&1 > /dev/null | tail -1)
    local own_messages
    own_messages=$(grep -a -c $'^\xff\r$' FILEMESS.UTI || true)
    ((own_messages == messages)) || own_peak="failed"
    peak=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')
    dir_peak=$(awk -v k="$dir_peak" 'BEGIN { printf "%.1f", k / 1024 }')
    [[ "$own_peak" == failed ]] || own_peak=$(awk -v k="$own_peak" 'BEGIN { printf "%.1f", k / 1024 }')
  fi

  local ls_m naive_m dir_m first_m later_m pty_m
  ls_m=$(median "${ls_t[@]}")
  naive_m=$(median "${naive_t[@]}")
  dir_m=$(median "${dir_t[@]}")
  first_m=$(median "${first_t[@]}")
  later_m=$(median "${later_t[@]}")
  pty_m=$(median "${pty_t[@]}")

  echo
  echo "== $size files ($entries entries after the changes: $hundredth resized," \
       "$hundredth redated, $hundredth added; made in $made_ms ms)"
  printf '   %-34s %10s %8s\n' "median of $runs runs" "ms" "/ ls -l"
  row() { printf '   %-34s %10s %8s\n' "$1" "$(ms "$2")" "$(ratio "$2" "$ls_m")"; }
  row "ls -l > file" "$ls_m"
  row "ls -l > new; diff old new" "$naive_m"
  row "doscmd /C DIR > file" "$dir_m"
  row "proclam first run" "$first_m"
  row "proclam later run ($messages messages)" "$later_m"
  row "proclam later run in a pty" "$pty_m"
  printf '   %-34s %10s\n' "later run / naive job" "$(ratio "$later_m" "$naive_m")"
  printf '   %-34s %10s\n' "pty run / run without terminal" "$(ratio "$pty_m" "$later_m")"
  printf '   %-34s %10s\n' "bytes written to the pty" "$pty_bytes"
  printf '   %-34s %10s\n' "peak RSS, later run (MiB)" "$peak"
  printf '   %-34s %10s\n' "  of it proclam alone (MiB)" "$own_peak"
  printf '   %-34s %10s\n' "  of it doscmd DIR alone (MiB)" "$dir_peak"
  results+=("$size $later_m $ls_m $naive_m $pty_m $pty_bytes $peak $own_peak")

  cd "$root"
  rm -rf "$work"
}

echo "proclam benchmark: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -sr)"
echo "   build $build; files under $root"
echo "   UTI programs: $uti_kind; peak memory: ${gnu_time:-not measured (no GNU time)}"
for size in "${sizes[@]}"; do bench_size "$size"; done

# The targets hold for the largest size; its growth is taken against the size before it.
echo
read -r size later ls naive pty bytes peak own_peak <<< "${results[-1]}"
echo "== Targets at $size files"
target() { printf '   %-44s %8s  (%s: %s)\n' "$1" "$2" "$3" "$4"; }
r=$(ratio "$later" "$ls")
target "later run / ls -l" "$r" "at most 2.00" "$(verdict "$r" 2)"
r=$(ratio "$later" "$naive")
target "later run / (ls -l + diff)" "$r" "below 1.00" \
  "$(awk -v v="$r" 'BEGIN { print (v < 1 ? "met" : "NOT MET") }')"
if ((${#results[@]} > 1)); then
  read -r psize plater _ <<< "${results[-2]}"
  r=$(ratio "$later" "$plater")
  limit=$(awk -v a="$size" -v b="$psize" 'BEGIN { printf "%.2f", 1.2 * a / b }')
  target "later run / later run at $psize files" "$r" "at most $limit" \
    "$(verdict "$r" "$limit")"
fi
if [[ "$peak" != "n/a" ]]; then
  target "peak RSS of the later run (MiB)" "$peak" "at most 16.0" "$(verdict "$peak" 16)"
  target "  of proclam alone (MiB)" "$own_peak" "at most 16.0" "$(verdict "$own_peak" 16)"
fi
target "bytes written to the pty" "$bytes" "at most 262144" "$(verdict "$bytes" 262144)"
r=$(ratio "$pty" "$later")
target "pty run / run without terminal" "$r" "at most 1.10" "$(verdict "$r" 1.1)"
