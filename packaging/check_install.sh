#!/usr/bin/env bash
# PackageInstallTest: installs the Debian package built from a build tree,
# runs two bots side by side as vex@.service would run them, each against a
# vex-sandbox of its own on 127.0.0.150 and 127.0.0.151, and purges the
# package again, checking that nothing of it is left.
#
#   packaging/check_install.sh CPACK CPACK_CONFIG SCRATCH_DIR
#
# There is no running systemd here (nor in CI), so the test starts each bot
# the way the unit says: its ExecStart, as its User and Group, in its
# WorkingDirectory, with its UMask and LimitCORE, all read from the
# installed unit file.
#
# It changes the system (a package, a user, /var/lib/vex), so it runs only
# as root, with dpkg and adduser, when no vex package is installed and
# /var/lib/vex does not exist; otherwise it prints "PackageInstallTest
# skipped: <why>" and exits 0. Runs of it in other build trees wait for each
# other. Whatever happens, it stops what it started, purges the package and
# removes the user it caused to be created.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 CPACK CPACK_CONFIG SCRATCH_DIR" >&2
  exit 2
fi
cpack=$1
cpack_config=$2
scratch=$3

skip() {
  echo "PackageInstallTest skipped: $*"
  exit 0
}

[ "$(id -u)" = 0 ] || skip "it installs a package, which needs root"
for tool in dpkg dpkg-deb dpkg-query setpriv flock; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
command -v adduser >/dev/null ||
  skip "adduser, which the package depends on, is not installed" \
    "(apt-get install adduser)"

exec 9>"${TMPDIR:-/tmp}/vex-package-install-test.lock"
flock -w 900 9 || skip "another run did not finish within 15 minutes"

installed_status() {
  dpkg-query -W -f='${db:Status-Status}' vex 2>/dev/null || true
}
status=$(installed_status)
case $status in
  "" | not-installed) ;;
  *) skip "a vex package is on this machine already (dpkg status: $status)" ;;
esac
[ ! -e /var/lib/vex ] ||
  skip "/var/lib/vex exists; a purge would delete it"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

user_existed=0
getent passwd vex >/dev/null && user_existed=1
group_existed=0
getent group vex >/dev/null && group_existed=1
pids=()
package_installed=0
instance_links=()

# Ends one of our own children: politely first, then for sure.
stop() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  local status=$?
  set +e
  for pid in "${pids[@]}"; do
    stop "$pid"
  done
  if [ "$package_installed" = 1 ]; then
    dpkg --purge vex >/dev/null 2>&1
  fi
  rm -rf /var/lib/vex
  rm -f "${instance_links[@]}"
  if [ "$user_existed" = 0 ] && getent passwd vex >/dev/null; then
    userdel vex
  fi
  if [ "$group_existed" = 0 ] && getent group vex >/dev/null; then
    groupdel vex
  fi
  if [ "$status" = 0 ]; then
    rm -rf "$scratch"
  else
    echo "(files kept in $scratch)"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# --- Build and install --------------------------------------------------------
rm -rf "$scratch"
mkdir -p "$scratch"
"$cpack" -G DEB --config "$cpack_config" -B "$scratch/package" \
  >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  echo "FAILED: cpack"
  exit 1
}
debs=("$scratch"/package/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || {
  echo "FAILED: expected one .deb in $scratch/package"
  exit 1
}
deb=${debs[0]}
package_files=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { print substr($6, 2) }')

package_installed=1
if ! dpkg -i "$deb" >"$scratch/dpkg-install.log" 2>&1; then
  cat "$scratch/dpkg-install.log"
  echo "FAILED: dpkg -i $(basename "$deb")"
  exit 1
fi
echo "installed $(basename "$deb")"

IFS=: read -r _ _ vex_uid _ _ vex_home vex_shell < <(getent passwd vex) || {
  echo "FAILED: the postinst did not create the user vex"
  exit 1
}
[ "$vex_home" = /var/lib/vex ] ||
  fail "the user vex has the home $vex_home, not /var/lib/vex"
case $vex_shell in
  */nologin | */false) ;;
  *) fail "the user vex can log in (shell $vex_shell)" ;;
esac
[ "$(stat -c '%U:%G %a' /var/lib/vex 2>/dev/null)" = "vex:vex 750" ] ||
  fail "/var/lib/vex is not a directory of vex:vex with mode 750" \
    "($(stat -c '%U:%G %a' /var/lib/vex 2>&1))"

# --- The unit, as systemd would read it --------------------------------------
unit=/usr/lib/systemd/system/vex@.service
# Prints the value of a [Service] key of the unit (its last setting).
service_key() {
  awk -v key="$1" '
    /^\[/ { in_service = ($0 == "[Service]") }
    in_service && index($0, key "=") == 1 { value = substr($0, length(key) + 2) }
    END { print value }' "$unit"
}
exec_start=$(service_key ExecStart)
unit_user=$(service_key User)
unit_group=$(service_key Group)
working_directory=$(service_key WorkingDirectory)
unit_umask=$(service_key UMask)
limit_core=$(service_key LimitCORE)
for key in exec_start unit_user unit_group working_directory; do
  [ -n "${!key}" ] || {
    echo "FAILED: $unit has no $key"
    exit 1
  }
done
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify --man=no /usr/lib/systemd/system/vex.service "$unit" \
    >"$scratch/verify.log" 2>&1 ||
    fail "systemd-analyze verify: $(cat "$scratch/verify.log")"
fi

# Enabling the instances leaves links that the purge must remove.
for name in alpha beta; do
  link=/etc/systemd/system/multi-user.target.wants/vex@$name.service
  instance_links+=("$link")
  mkdir -p "$(dirname "$link")"
  ln -sf /usr/lib/systemd/system/vex@.service "$link"
done

# --- Two bots side by side ----------------------------------------------------
# Starts one instance: its directory (as docs/running.md sets one up), a
# sandbox on its own address, and the bot.
start_instance() {
  local name=$1 address=$2 bot=$3
  local directory=${working_directory//%i/$name}
  install -d -o vex -g vex -m 0750 "$directory"
  cat >"$scratch/$name.cfg" <<EOF
username = $bot
password = $name-account-password
server = $address
home = Room $bot
userlist = VexU.lst
accesspassword = $name-access-password
EOF
  install -o vex -g vex -m 0640 "$scratch/$name.cfg" "$directory/Vex.cfg"
  install -o vex -g vex -m 0640 /usr/share/doc/vex/examples/VexU.lst \
    "$directory/VexU.lst"

  /usr/bin/vex-sandbox --listen "$address" --no-console \
    --transcript "$scratch/$name.transcript" \
    </dev/null >/dev/null 2>"$scratch/$name.sandbox.err" &
  pids+=($!)
  wait_for 20 grep -qs "listening on" "$scratch/$name.sandbox.err" || {
    cat "$scratch/$name.sandbox.err"
    echo "FAILED: vex-sandbox on $address did not start"
    exit 1
  }

  # shellcheck disable=SC2086 # ExecStart is a command line: split it.
  (
    cd "$directory"
    [ -z "$unit_umask" ] || umask "$unit_umask"
    [ -z "$limit_core" ] || ulimit -c "${limit_core/infinity/unlimited}"
    exec setpriv --reuid="$unit_user" --regid="$unit_group" --init-groups \
      env -i PATH=/usr/bin:/bin $exec_start
  ) </dev/null >"$scratch/$name.bot.out" 2>&1 &
  pids+=($!)
  eval "${name}_pid=$!"
}

start_instance alpha 127.0.0.150 Alpha
start_instance beta 127.0.0.151 Beta

for name in alpha beta; do
  bot=${name^}
  pid_name=${name}_pid
  pid=${!pid_name}
  directory=${working_directory//%i/$name}
  if wait_for 30 grep -qs "^\[Room $bot\] $bot joined" \
    "$scratch/$name.transcript"; then
    echo "vex@$name logged in to its own sandbox and joined Room $bot"
  else
    fail "vex@$name did not log in and join; its sandbox saw:" \
      "$(cat "$scratch/$name.transcript" 2>/dev/null)" \
      "its output: $(cat "$scratch/$name.bot.out")"
  fi
  uids=$(awk '/^Uid:/ { print $2, $3, $4, $5 }' "/proc/$pid/status" 2>/dev/null)
  [ "$uids" = "$vex_uid $vex_uid $vex_uid $vex_uid" ] ||
    fail "vex@$name runs with the user ids '$uids', not those of vex ($vex_uid)"
  [ "$(readlink "/proc/$pid/cwd")" = "$directory" ] ||
    fail "vex@$name does not run in $directory"
  [ "$(stat -c %U "$directory/Vex.log" 2>/dev/null)" = vex ] ||
    fail "vex@$name has no Vex.log of its own in $directory"
  grep -q "/join Room $bot" "$directory/Vex.log" 2>/dev/null ||
    fail "the Vex.log of vex@$name does not show its join"
done
other_log=${working_directory//%i/alpha}/Vex.log
if grep -q "Room Beta" "$other_log" 2>/dev/null; then
  fail "vex@alpha's log holds vex@beta's lines"
fi

# A stop as systemd does it: SIGTERM. Either status 0 or death by SIGTERM
# is a clean stop for systemd.
for name in alpha beta; do
  pid_name=${name}_pid
  pid=${!pid_name}
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  case $status in
    0 | 143) echo "vex@$name stopped on SIGTERM (status $status)" ;;
    *) fail "vex@$name ended with status $status on SIGTERM" ;;
  esac
done
for pid in "${pids[@]}"; do
  stop "$pid"
done
pids=()

# --- Purge --------------------------------------------------------------------
if dpkg --purge vex >"$scratch/dpkg-purge.log" 2>&1; then
  package_installed=0
  echo "purged"
else
  fail "dpkg --purge vex: $(cat "$scratch/dpkg-purge.log")"
fi
status=$(installed_status)
case $status in
  "" | not-installed) ;;
  *) fail "after the purge, dpkg still knows vex as $status" ;;
esac
while read -r file; do
  [ -z "$file" ] || [ ! -e "$file" ] || fail "$file is left after the purge"
done <<<"$package_files"
for directory in /usr/share/doc/vex /var/lib/vex; do
  [ ! -e "$directory" ] || fail "$directory is left after the purge"
done
left=$(find /etc/systemd /var/lib/systemd/deb-systemd-helper-enabled \
  /var/lib/systemd/deb-systemd-helper-masked -name '*vex*' 2>/dev/null || true)
[ -z "$left" ] || fail "left after the purge: $left"
# The postrm keeps the user on purge (see there).
getent passwd vex >/dev/null ||
  fail "the purge removed the user vex, which the postrm means to keep"

if [ "$failures" != 0 ]; then
  echo "PackageInstallTest: $failures failures"
  exit 1
fi
echo "PackageInstallTest: installed, ran vex@alpha and vex@beta side by side," \
  "purged; nothing of the package is left"
