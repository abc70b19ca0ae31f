#!/usr/bin/env bash
# Runs the whole CTest suite ROUNDS times (default 1), as many tests at once
# as there are processors, while a busy loop keeps every processor busy, and
# prints each test that failed with the number of rounds it failed in. The
# last line counts the rounds: "N passed, N failed". Needs a build (the
# README's test command makes one); BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-1}
if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/stress.sh [ROUNDS]" >&2
  exit 64
fi
build=${BUILD:-build}
cores=$(nproc)
logs=$(mktemp -d "${TMPDIR:-/tmp}/quarnrip-stress-XXXXXX")

load=()
stop_load() {
  ((${#load[@]})) && kill "${load[@]}" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$logs"
}
trap stop_load EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < cores; i++)); do
  # A loop of the shell's own per processor, at the suite's own priority:
  # each test gets about half the time it would, as on a busy machine.
  bash -c 'while :; do :; done' &
  load+=($!)
done

passed=0
failed=0
declare -A failures
for ((round = 1; round <= rounds; round++)); do
  log=$logs/round$round.log
  if ctest --test-dir "$build" -j"$cores" --output-on-failure >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "round $round: passed"
  else
    failed=$((failed + 1))
    # CTest's closing list: "  37 - Name (Failed)".
    names=$(sed -n '/^The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\) ([^)]*)$/\1/p')
    echo "round $round: failed: $(echo "$names" | paste -sd ' ')"
    while read -r name; do
      [[ -n $name ]] && failures[$name]=$((${failures[$name]:-0} + 1))
    done <<<"$names"
    cp "$log" "$build/stress-round$round.log"
    echo "  its output: $build/stress-round$round.log"
  fi
done

for name in "${!failures[@]}"; do
  echo "${failures[$name]} of $rounds rounds failed: $name"
done | sort -rn
echo "$passed passed, $failed failed"
((failed == 0))
