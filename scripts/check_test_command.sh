#!/usr/bin/env bash
# check_test_command.sh [USER]: runs the test command (scripts/test.sh) as a new
# contributor would: in a fresh clone of this repository's HEAD, with Debian's jamnntpd
# installed as a package (its character-set files and configuration then lie where the
# tests' outside reader also looks), as an ordinary user: USER, else the user running
# this when that is not root, else "bbs-tests", made when missing. Run it after the test
# command, which installs the packages that the ordinary user cannot. Installing
# jamnntpd and making the user need root or sudo without a password; where neither is
# had, one line says the check was not run. Shows the inner command's output and ends
# with its status; a clone that failed is kept, with its output files, and named.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
commit=$(git rev-parse HEAD)

if [ "$(id -u)" -eq 0 ]; then
  sudo=
elif sudo -n true 2>/dev/null; then
  sudo=sudo
else
  echo "== test command check not run: installing jamnntpd needs root or sudo without a password"
  exit 0
fi
bash scripts/need_packages.sh jamnntpd git

user=${1:-}
if [ -z "$user" ] && [ "$(id -u)" -ne 0 ]; then
  user=$(id -un)
elif [ -z "$user" ]; then
  user=bbs-tests
  id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
fi
if [ "$(id -u "$user")" -eq 0 ]; then
  echo "check_test_command.sh: $user is root; name an ordinary user" >&2
  exit 2
fi
as_user() {
  if [ "$(id -un)" = "$user" ]; then "$@"; else $sudo runuser -u "$user" -- "$@"; fi
}

dir=$(as_user mktemp -d -t test-command.XXXXXX)
git clone --quiet --no-hardlinks "$repo" "$dir/repo"
git -C "$dir/repo" checkout --quiet --detach "$commit"
[ "$(id -un)" = "$user" ] || $sudo chown -R "$user": "$dir/repo"

echo "== test command check: $commit in a fresh clone ($dir/repo), as $user, with" \
  "$(dpkg-query -W -f='${Package} ${Version} (${Architecture})' jamnntpd) installed"
status=0
as_user env -u TEST_SH_ESCAPED HOME="$(getent passwd "$user" | cut -d: -f6)" \
  bash -c 'cd "$1" && bash scripts/test.sh' _ "$dir/repo" || status=$?
if ((status)); then
  echo "== test command check FAILED (status $status); the clone is kept: $dir/repo"
  exit "$status"
fi
as_user rm -rf "$dir"
echo "== test command check passed"
