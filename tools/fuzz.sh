#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 60) from the seed corpus; any crash, hang, leak or sanitizer report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash tools/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DQUARN_FUZZ=ON
cmake --build build-fuzz --target fuzz_archive fuzz_texture fuzz_sound makeseeds
work=build-fuzz/corpus
rm -rf "$work"
build-fuzz/fuzz/makeseeds "$work/seeds"
for target in archive texture sound; do
  mkdir -p "$work/$target" "$work/findings-$target"
  echo "== fuzz_$target for ${seconds}s"
  status=0
  build-fuzz/fuzz/fuzz_$target "$work/$target" "$work/seeds/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$work/findings-$target/" -print_final_stats=1 >"$work/$target.log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|==[0-9]+==|SUMMARY|Done)' "$work/$target.log" || true
  if ((status != 0)); then
    tail -40 "$work/$target.log"
    echo "fuzz_$target failed (exit $status)"
    exit 1
  fi
  if compgen -G "$work/findings-$target/*" >/dev/null; then
    echo "fuzz_$target found: $(ls "$work/findings-$target")"
    exit 1
  fi
done
echo "fuzzing: no findings"
