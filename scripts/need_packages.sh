#!/usr/bin/env bash
# need_packages.sh PACKAGE...: installs, with apt-get, the Debian packages of the list
# that are not installed yet. Sourced or run by the test and fuzzing scripts.
set -euo pipefail

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sudo=
  elif command -v sudo >/dev/null; then
    sudo=sudo
  else
    echo "need_packages.sh: installing them needs root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -q "${missing[@]}" ||
    { $sudo apt-get update -q && $sudo apt-get install -y -q "${missing[@]}"; }
fi
