#!/usr/bin/env bash
# Builds vex and vex-sandbox (the demo preset: no test libraries needed),
# then shows the bot at work: the sandbox plays demo/demo.script on a
# loopback address while vex, in a scratch directory with the configuration
# and user list of examples/, sits in its channel.
# Prints the sandbox's transcript and exits 0 when every expectation of the
# scenario was met, 1 when one was not, 2 when the demo could not run.
#
#   demo/run-demo.sh [--listen ADDR] [--no-build] [--vex FILE] [--sandbox FILE]
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: demo/run-demo.sh [options]
  --listen ADDR    loopback address for the sandbox (default 127.0.0.1)
  --no-build       use the binaries as they are
  --vex FILE       the bot (default build/demo/vex)
  --sandbox FILE   the chat server (default build/demo/sandbox/vex-sandbox)
EOF
}

fail() {
  echo "run-demo: $*" >&2
  exit 2
}

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
listen=127.0.0.1
build=1
vex=$root/build/demo/vex
sandbox=$root/build/demo/sandbox/vex-sandbox
# The scenario takes about 25 seconds; this only turns a hang into a failure.
deadline_seconds=90

while [ $# -gt 0 ]; do
  case $1 in
    --listen) [ $# -ge 2 ] || fail "--listen needs an address"; listen=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    --vex) [ $# -ge 2 ] || fail "--vex needs a file"; vex=$2; shift 2 ;;
    --sandbox) [ $# -ge 2 ] || fail "--sandbox needs a file"; sandbox=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; fail "unknown argument: $1" ;;
  esac
done
[[ $listen =~ ^127\.[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  fail "--listen wants a loopback address (127.x.x.x), not $listen"

if [ "$build" = 1 ]; then
  (cd "$root" && cmake --preset demo && cmake --build --preset demo) ||
    fail "the build failed"
fi
for program in "$vex" "$sandbox"; do
  [ -x "$program" ] || fail "$program is missing; build it, or drop --no-build"
done
vex=$(cd "$(dirname "$vex")" && pwd)/$(basename "$vex")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vex-demo.XXXXXX")
bot_pid=
sandbox_pid=

# Ends one of our own children: politely first, then for sure.
stop() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  stop "$bot_pid"
  stop "$sandbox_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The bot's working directory: the examples, pointed at the sandbox.
mkdir "$scratch/bot"
sed "s/^server = .*/server = $listen/" "$root/examples/Vex.cfg" \
  >"$scratch/bot/Vex.cfg"
grep -q "^server = $listen\$" "$scratch/bot/Vex.cfg" ||
  fail "examples/Vex.cfg has no 'server = ...' line to point at the sandbox"
cp "$root/examples/VexU.lst" "$scratch/bot/"

show_bot() {
  echo "--- the bot's log (Vex.log) ---"
  cat "$scratch/bot/Vex.log" 2>/dev/null || true
  echo "--- the bot's standard output and error ---"
  cat "$scratch/bot.out" 2>/dev/null || true
}

# The transcript goes straight to standard output as it happens.
echo "Starting vex-sandbox on $listen:6112 with demo/demo.script"
"$sandbox" --listen "$listen" --no-console --script "$root/demo/demo.script" \
  </dev/null 2>"$scratch/sandbox.err" &
sandbox_pid=$!

# Wait until it listens, or find out why it cannot.
until grep -qs "listening on" "$scratch/sandbox.err"; do
  if ! kill -0 "$sandbox_pid" 2>/dev/null; then
    status=0
    wait "$sandbox_pid" || status=$?
    sandbox_pid=
    cat "$scratch/sandbox.err" >&2
    if grep -q "in use" "$scratch/sandbox.err"; then
      fail "port 6112 on $listen is taken (another chat server, or another" \
        "demo?); stop it, or pick another address with --listen 127.0.0.N"
    fi
    fail "vex-sandbox did not start (exit status $status)"
  fi
  sleep 0.1
done

(cd "$scratch/bot" && exec "$vex" </dev/null >"$scratch/bot.out" 2>&1) &
bot_pid=$!

# The sandbox ends by itself with the scenario; the bot never does.
started=$SECONDS
while kill -0 "$sandbox_pid" 2>/dev/null; do
  if ! kill -0 "$bot_pid" 2>/dev/null; then
    status=0
    wait "$bot_pid" || status=$?
    bot_pid=
    show_bot >&2
    fail "vex stopped by itself (exit status $status)"
  fi
  if [ $((SECONDS - started)) -ge "$deadline_seconds" ]; then
    show_bot >&2
    fail "the scenario did not end within $deadline_seconds seconds"
  fi
  sleep 0.2
done
status=0
wait "$sandbox_pid" || status=$?
sandbox_pid=
stop "$bot_pid"
bot_pid=

grep -v "listening on" "$scratch/sandbox.err" || true

# Two things the transcript cannot show: the bot saved the access list that
# the master changed, and it knew why it stopped answering Flo.
checks=0
if grep -q "^Ann 75" "$scratch/bot/VexU.lst"; then
  echo "check: the saved user list holds Ann at level 75: met"
else
  echo "check: the saved user list holds Ann at level 75: MISSED"
  checks=1
fi
if grep -q "Ignoring Flo for Flooding" "$scratch/bot/Vex.log"; then
  echo "check: Vex.log says Flo is ignored for flooding: met"
else
  echo "check: Vex.log says Flo is ignored for flooding: MISSED"
  checks=1
fi

if [ "$status" -ne 0 ] || [ "$checks" -ne 0 ]; then
  show_bot
  echo "run-demo: FAILED (vex-sandbox exit status $status)" >&2
  exit 1
fi
echo "run-demo: every expectation met in $((SECONDS - started)) seconds"
