#!/usr/bin/env bash
# Scale and speed of the file announcer against the floor of one directory pass.
#
#   bench/run.sh [-n RUNS] [-d DIR] [-b BUILD_DIR] [-p] [SIZE...]
#
#   RUNS       counted runs of every measurement (default 5; one more, uncounted, warms up)
#   DIR        where the watched directories are made (default /tmp); a fresh directory
#              is made inside it and removed at the end
#   BUILD_DIR  the build tree with bin/proclam and bin/doscmd (default build/)
#   -p         the pathological directories instead of the sizes: 40 000 crafted 8.3
#              names, 100 000 long names with one prefix, 128 case variants of each
#              8.3 name, each beside a plain directory of the same size
#   SIZE...    files in the watched directory (default 1000 10000 100000; 1000000 works
#              with 24 GiB of memory, and the script says how much disk a size needs)
#
# For every directory it makes the files, takes the first snapshot, then resizes 1%,
# redates 1% and adds 1% of the files. Then, round after round and one after the
# other, it times (with -p each pathological directory in the same rounds as the plain
# one of its size, the directories one after the other in each round):
#   floor            one getdents64 pass and one fstatat per entry, no output (bench/floor.cc)
#   find -printf     find's name, size and time of every entry into a file
#   doscmd DIR       the command interpreter's listing into a file
#   proclam first    a first run (no snapshot yet: the listing and the snapshot)
#   proclam later    a later run against the first snapshot: 3% of the files announced
#   proclam pty      the same later run in a pseudo-terminal, drawing the screen, and
#                    once more without one, both timed by the pty runner from its fork
#                    to the reaped exit (bench/pty_run.cc)
#   ls -l            ls -l of the directory into a file
#   ls+diff          the naive job: ls -l into a new file and diff it with the last one
# and prints the medians, their ratios to the floor and to ls -l of the same rounds, the
# peak resident memory of each process (GNU time), and the bytes that the later run
# writes to the terminal. Nothing is asserted: the figures are the output.
set -euo pipefail
export LC_ALL=C

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=5
base_dir=/tmp
build="$here/build"
pathological=
while getopts "n:d:b:ph" option; do
  case "$option" in
    n) runs="$OPTARG" ;;
    d) base_dir="$OPTARG" ;;
    b) build="$OPTARG" ;;
    p) pathological=1 ;;
    *) sed -n '2,16p' "$0" >&2; exit 2 ;;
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
for tool in setsid truncate touch diff find df "${CXX:-c++}"; do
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
    ${pathological:+-p} "${sizes[@]}" < /dev/null &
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

# The helpers: the pty runner (the program with an 80x25 pseudo-terminal, what it draws
# kept in a file), the floor and the maker of the watched directories.
for helper in pty_run floor make_files; do
  "${CXX:-c++}" -std=c++20 -O2 -pthread -o "$root/$helper" "$here/bench/$helper.cc"
done
pty_run="$root/pty_run"
floor="$root/floor"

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

# Peak resident memory of one run of a command in MiB, "n/a" without GNU time.
peak_of() {
  [[ -n "$gnu_time" ]] || { echo n/a; return; }
  local k
  k=$("$gnu_time" -f %M "$@" 2>&1 > /dev/null | tail -1)
  awk -v k="$k" 'BEGIN { printf "%.1f", k / 1024 }'
}

# Every step-th file of the directory from the offset-th on, in listing order.
every_nth() {
  local dir=$1 offset=$2 step=$3
  ls "$dir" | grep -v '^PROCLAM\.DAT$' | awk -v o="$offset" -v s="$step" -v d="$dir" \
    '(NR - 1) % s == o { print d "/" $0 }'
}

# What a directory of size files needs: its inodes, and about 600 bytes a file for the
# directory blocks and the listings, snapshots and ls -l outputs kept beside it.
disk_check() {
  local size=$1
  local need_mib=$((size * 600 / 1048576 + 64)) need_inodes=$((size + size / 50 + 100))
  local avail_kib avail_inodes
  avail_kib=$(df -Pk "$base_dir" | awk 'NR == 2 { print $4 }')
  avail_inodes=$(df -Pi "$base_dir" | awk 'NR == 2 { print $4 }')
  echo "   $size files need about $need_mib MiB and $need_inodes inodes in $base_dir" \
       "($((avail_kib / 1024)) MiB and $avail_inodes inodes free)"
  if ((avail_kib / 1024 < need_mib)) || [[ "$avail_inodes" =~ ^[0-9]+$ && avail_inodes -lt need_inodes ]]; then
    echo "bench: not enough room in $base_dir for $size files; -d names another place" >&2
    exit 1
  fi
}

results=()  # one line per directory, for the summary

# The measurements of the directories of a group, by directory and row: samples of
# "$kind-$size.row" as a list of microseconds; facts of the directory in info.
declare -A samples info

# add ROW MICROSECONDS: one more sample of the row of the directory being measured.
add() { samples[$key.$1]+=" $2"; }

# One watched directory of size files of the given kind (make_files.cc), made: the files,
# the first snapshot, the last listing of the naive job, then the changes.
prepare_dir() {
  local kind=$1 size=$2
  local key="$kind-$size"
  local work="$root/$key"
  local files="$work/FILES"
  mkdir -p "$files"
  cd "$work"
  printf 'MESSAGES.DEF\r\nN\r\nFILES\r\nUTI\r\n2\r\n' > PROCLAM.DEF
  ln -s "$uti" UTI

  local t0 t1
  t0=$(now_us)
  "$root/make_files" "$kind" "$files" F 0 "$size"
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
  "$root/make_files" plain "$files" NEW "$size" "$hundredth"
  info[$key.entries]=$(ls FILES | wc -l)
  info[$key.made_ms]=$made_ms
  info[$key.hundredth]=$hundredth
  rm -f FILES/PROCLAM.DAT
  cd "$root"
}

# One round of every row over the directory of kind and size; round 0 is not counted.
round_dir() {
  local kind=$1 size=$2 round=$3
  local key="$kind-$size"
  cd "$root/$key"
  local t0 t1
  rm -f FILES/PROCLAM.DAT  # every listing sees the same entries
  t0=$(now_us); "$floor" FILES; t1=$(now_us)
  ((round)) && add floor $((t1 - t0))

  t0=$(now_us); find FILES -mindepth 1 -maxdepth 1 -printf '%f %s %T@\n' > find.out; t1=$(now_us)
  ((round)) && add find $((t1 - t0))

  t0=$(now_us); "$doscmd" /C DIR FILES \> listing.dir; t1=$(now_us)
  ((round)) && add dir $((t1 - t0))

  rm -f FILES/PROCLAM.DAT
  t0=$(now_us); "$proclam" > /dev/null; t1=$(now_us)
  ((round)) && add first $((t1 - t0))

  cp first.dat FILES/PROCLAM.DAT
  rm -f MSGBASE.TXT CALLS.LOG
  t0=$(now_us); "$proclam" > /dev/null; t1=$(now_us)
  ((round)) && add later $((t1 - t0))
  info[$key.messages]=$(grep -a -c $'^\xff\r$' FILEMESS.UTI || true)

  # The pty run and the same run without a terminal, both timed by the runner from
  # its fork to the reaped exit: the runner's own start and the making of the pty are
  # no part of either.
  cp first.dat FILES/PROCLAM.DAT
  rm -f MSGBASE.TXT CALLS.LOG
  "$pty_run" -n -t "$root/runner.us" /dev/null "$proclam" > /dev/null
  ((round)) && add bare "$(< "$root/runner.us")"

  cp first.dat FILES/PROCLAM.DAT
  rm -f MSGBASE.TXT CALLS.LOG
  "$pty_run" -t "$root/runner.us" terminal.out "$proclam"
  ((round)) && add pty "$(< "$root/runner.us")"
  info[$key.pty_bytes]=$(wc -c < terminal.out)

  rm -f FILES/PROCLAM.DAT
  t0=$(now_us); ls -l FILES > new.ls; t1=$(now_us)
  ((round)) && add ls $((t1 - t0))

  t0=$(now_us); ls -l FILES > new.ls; diff old.ls new.ls > changes.diff || true; t1=$(now_us)
  ((round)) && add naive $((t1 - t0))
  cd "$root"
}

# The memory of each process over the directory of kind and size, the medians of its
# rows, printed, and the directory removed.
report_dir() {
  local kind=$1 size=$2
  local key="$kind-$size"
  local work="$root/$key"
  cd "$work"
  local messages=${info[$key.messages]} pty_bytes=${info[$key.pty_bytes]}
  local entries=${info[$key.entries]} made_ms=${info[$key.made_ms]}
  local hundredth=${info[$key.hundredth]}

  # GNU time reports the largest of the process and the children it waited for.
  rm -f FILES/PROCLAM.DAT
  local floor_p find_p dir_p first_p later_p own_p ls_p
  floor_p=$(peak_of "$floor" FILES)
  find_p=$(peak_of find FILES -mindepth 1 -maxdepth 1 -printf '%f %s %T@\n')
  dir_p=$(peak_of "$doscmd" /C DIR FILES \> listing.dir)
  first_p=$(peak_of "$proclam")
  cp first.dat FILES/PROCLAM.DAT
  rm -f MSGBASE.TXT CALLS.LOG
  later_p=$(peak_of "$proclam")
  cp first.dat FILES/PROCLAM.DAT
  rm -f MSGBASE.TXT CALLS.LOG
  own_p=$(BENCH_LISTING="$work/listing.dir" BENCH_DOSCMD="$doscmd" \
    COMSPEC="$listing_comspec" peak_of "$proclam")
  local own_messages
  own_messages=$(grep -a -c $'^\xff\r$' FILEMESS.UTI || true)
  ((own_messages == messages)) || own_p="failed"
  rm -f FILES/PROCLAM.DAT
  ls_p=$(peak_of ls -l FILES)

  local floor_m find_m dir_m first_m later_m pty_m bare_m ls_m naive_m
  floor_m=$(median ${samples[$key.floor]})
  find_m=$(median ${samples[$key.find]})
  dir_m=$(median ${samples[$key.dir]})
  first_m=$(median ${samples[$key.first]})
  later_m=$(median ${samples[$key.later]})
  pty_m=$(median ${samples[$key.pty]})
  bare_m=$(median ${samples[$key.bare]})
  ls_m=$(median ${samples[$key.ls]})
  naive_m=$(median ${samples[$key.naive]})

  echo
  echo "== $kind, $size files ($entries entries after the changes: $hundredth resized," \
       "$hundredth redated, $hundredth added; made in $made_ms ms)"
  printf '   %-34s %10s %8s %8s %9s\n' "median of $runs runs" "ms" "/ floor" "/ ls -l" "peak MiB"
  row() {
    if [[ -z "$2" ]]; then
      printf '   %-34s %10s %8s %8s %9s\n' "$1" "" "" "" "$3"
      return
    fi
    printf '   %-34s %10s %8s %8s %9s\n' "$1" "$(ms "$2")" "$(ratio "$2" "$floor_m")" \
      "$(ratio "$2" "$ls_m")" "$3"
  }
  row "floor (getdents64 + fstatat)" "$floor_m" "$floor_p"
  row "find -printf > file" "$find_m" "$find_p"
  row "doscmd /C DIR > file" "$dir_m" "$dir_p"
  row "proclam first run" "$first_m" "$first_p"
  row "proclam later run ($messages messages)" "$later_m" "$later_p"
  row "  of it proclam alone" "" "$own_p"
  row "proclam later run in a pty" "$pty_m" ""
  row "  the same without a terminal" "$bare_m" ""
  row "ls -l > file" "$ls_m" "$ls_p"
  row "ls -l > new; diff old new" "$naive_m" ""
  printf '   %-34s %10s\n' "later run / naive job" "$(ratio "$later_m" "$naive_m")"
  printf '   %-34s %10s\n' "pty run / run without terminal" "$(ratio "$pty_m" "$bare_m")"
  printf '   %-34s %10s\n' "bytes written to the pty" "$pty_bytes"
  results+=("$kind $size $floor_m $dir_m $first_m $later_m $naive_m $pty_m $bare_m $pty_bytes $later_p $own_p")

  cd "$root"
  rm -rf "$work"
}

echo "proclam benchmark: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -sr)"
echo "   build $build; files under $root"
echo "   UTI programs: $uti_kind; peak memory: ${gnu_time:-not measured (no GNU time)}"
if [[ -n "$pathological" ]]; then
  groups=("plain 40000 crafted 40000" "plain 100000 aliased 100000 cases 100000")
else
  groups=()
  for size in "${sizes[@]}"; do groups+=("plain $size"); done
fi
# The directories of a group are made together and measured in the same rounds, one
# after the other in each round, so that a ratio between them (a pathological directory
# against the plain one of its size) is taken under the same load of the machine.
largest=0
for group in "${groups[@]}"; do
  files=0
  for d in $group; do [[ "$d" =~ ^[0-9]+$ ]] && files=$((files + d)); done
  ((files > largest)) && largest=$files
done
disk_check "$largest"
for group in "${groups[@]}"; do
  read -ra words <<< "$group"
  for ((i = 0; i < ${#words[@]}; i += 2)); do prepare_dir "${words[i]}" "${words[i + 1]}"; done
  for ((round = 0; round <= runs; round++)); do
    for ((i = 0; i < ${#words[@]}; i += 2)); do round_dir "${words[i]}" "${words[i + 1]}" "$round"; done
  done
  for ((i = 0; i < ${#words[@]}; i += 2)); do report_dir "${words[i]}" "${words[i + 1]}"; done
done

echo
echo "== Targets"
target() { printf '   %-48s %8s  (%s: %s)\n' "$1" "$2" "$3" "$4"; }
mib_target() {
  if [[ "$2" =~ ^[0-9.]+$ ]]; then target "$1" "$2" "at most $3" "$(verdict "$2" "$3")"; fi
}
declare -A plain_later plain_floor
previous=
for line in "${results[@]}"; do
  read -r kind size floor_m dir_m first_m later_m naive_m pty_m bare_m bytes later_p own_p <<< "$line"
  if [[ "$kind" == plain ]]; then
    plain_later[$size]=$later_m
    plain_floor[$size]=$floor_m
    if ((size >= 100000)); then
      r=$(ratio "$later_m" "$floor_m"); target "later run / floor at $size" "$r" "at most 1.50" "$(verdict "$r" 1.5)"
      r=$(ratio "$dir_m" "$floor_m"); target "doscmd DIR / floor at $size" "$r" "at most 1.25" "$(verdict "$r" 1.25)"
      r=$(ratio "$first_m" "$floor_m"); target "first run / floor at $size" "$r" "at most 1.40" "$(verdict "$r" 1.4)"
    fi
    if ((size == 1000)); then
      r=$(ratio "$later_m" "$naive_m"); target "later run / naive job at $size" "$r" "at most 1.20" "$(verdict "$r" 1.2)"
    fi
    ((size == 100000)) && mib_target "peak RSS of the later run at $size (MiB)" "$later_p" 8
    if ((size == 1000000)); then
      mib_target "peak RSS of the later run at $size (MiB)" "$later_p" 32
      mib_target "  of proclam alone (MiB)" "$own_p" 24
    fi
    if [[ -n "$previous" ]]; then
      read -r psize plater <<< "$previous"
      r=$(ratio "$later_m" "$plater")
      limit=$(awk -v a="$size" -v b="$psize" 'BEGIN { printf "%.2f", 1.2 * a / b }')
      target "later run at $size / at $psize" "$r" "at most $limit" "$(verdict "$r" "$limit")"
    fi
    previous="$size $later_m"
  elif [[ -n "${plain_later[$size]:-}" ]]; then
    r=$(ratio "$later_m" "${plain_later[$size]}")
    target "later run, $kind / plain at $size" "$r" "at most 1.30" "$(verdict "$r" 1.3)"
    printf '   %-48s %8s  (the floors of the same rounds)\n' "  floor, $kind / plain at $size" \
      "$(ratio "$floor_m" "${plain_floor[$size]}")"
  fi
done
target "bytes written to the pty (last directory)" "$bytes" "at most 262144" "$(verdict "$bytes" 262144)"
r=$(ratio "$pty_m" "$bare_m")
target "pty run / run without terminal (last)" "$r" "at most 1.10" "$(verdict "$r" 1.1)"
