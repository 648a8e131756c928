#!/usr/bin/env bash
# Runs every libFuzzer harness of a `fuzz` build for a fixed time against
# its committed seed corpus, and fails on any finding.
#
#   fuzz/run.sh [BUILD_DIR [SECONDS [SCRATCH_DIR]]]
#
# BUILD_DIR defaults to build/fuzz, SECONDS (per harness) to 60, SCRATCH_DIR
# to a new temporary directory. The seed corpora in fuzz/corpus/<harness>
# are only read: new inputs go to SCRATCH_DIR/corpus/<harness>, crash, leak
# and time-out inputs to SCRATCH_DIR/artifacts/<harness>/, each harness's
# output to SCRATCH_DIR/logs/<harness>.log. FUZZ_JOBS harnesses run at once
# (default: 2). The last lines printed are a table of executions and
# coverage per harness.
set -uo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build/fuzz}"
seconds="${2:-60}"
scratch="${3:-$(mktemp -d "${TMPDIR:-/tmp}/vex-fuzz-run.XXXXXX")}"
jobs="${FUZZ_JOBS:-2}"

harnesses=()
for corpus in "$source_dir"/fuzz/corpus/*/; do
  harnesses+=("$(basename "$corpus")")
done

run_one() {
  local name="$1"
  local binary="$build_dir/fuzz/fuzz_$name"
  local log="$scratch/logs/$name.log"
  mkdir -p "$scratch/corpus/$name" "$scratch/artifacts/$name"
  if [ ! -x "$binary" ]; then
    echo "missing harness $binary" >"$log"
    return 1
  fi
  local extra=()
  # Room for lines past the receive buffer's 2048 bytes.
  [ "$name" = receive_loop ] && extra+=(-max_len=16384)
  # -timeout turns a hang into a finding; the seed directory comes second so
  # that libFuzzer writes only into the scratch corpus.
  "$binary" "$scratch/corpus/$name" "$source_dir/fuzz/corpus/$name" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$scratch/artifacts/$name/" \
    "${extra[@]}" >"$log" 2>&1
}

mkdir -p "$scratch/logs"
echo "Fuzzing ${#harnesses[@]} harnesses for ${seconds}s each, $jobs at a time, in $scratch"
pids=()
names=()
status=0
for name in "${harnesses[@]}"; do
  run_one "$name" &
  pids+=($!)
  names+=("$name")
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    wait "${pids[0]}" || { echo "fuzz_${names[0]}: FAILED"; status=1; }
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "fuzz_${names[$i]}: FAILED"; status=1; }
done

printf '%-22s %12s %8s %8s %8s %s\n' harness executions exec/s cov ft findings
for name in "${harnesses[@]}"; do
  log="$scratch/logs/$name.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -oE '(DONE|INITED|NEW|REDUCE|pulse) +cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  findings=$(find "$scratch/artifacts/$name" -type f | wc -l)
  printf '%-22s %12s %8s %8s %8s %s\n' "fuzz_$name" "${execs:-?}" "${rate:-?}" \
    "$(echo "$cov" | awk '{print $3}')" "$(echo "$cov" | awk '{print $5}')" \
    "$findings"
  if [ "$findings" -gt 0 ]; then
    status=1
    echo "--- fuzz_$name found:" $(find "$scratch/artifacts/$name" -type f)
    grep -E 'ERROR|broken|detail|SUMMARY' "$log" | head -20
  fi
done
exit $status
