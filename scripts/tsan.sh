#!/usr/bin/env bash
# Builds the engine tests with ThreadSanitizer and runs those that use threads.
# Optional and slow: not part of scripts/test.sh or CI.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-tsan
CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD" cmake -S . -B "$build" -G Ninja \
  -DVANTREL_WITH_JUCE=OFF -DVANTREL_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_BUILD_BENCH=OFF
# Tests that start threads: the container's switch, the slimmable WaveNet's staged models,
# and the per-thread prewarm default of the model base.
targets=(vantrel_nam_container_tests vantrel_nam_slimmable_wavenet_tests vantrel_nam_tests)
cmake --build "$build" --target "${targets[@]}" -j2
# halt_on_error makes a reported race fail the run instead of only printing it.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
status=0
for target in "${targets[@]}"; do
  echo "== $target"
  "$build/tests/nam/$target" || status=1
done
exit $status
