#!/usr/bin/env bash
# Builds the tests that start threads with ThreadSanitizer and runs them.
# Optional and slow (the framework is built again): not part of scripts/test.sh or CI.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-tsan
CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD" cmake -S . -B "$build" -G Ninja \
  -DVANTREL_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BUILD_BENCH=OFF
# Engine: the container's switch, the slimmable WaveNet's staged models and the per-thread
# prewarm default of the model base. Processor: loads handed to the audio thread, the CPU-load
# figures the toolbar reads. Interface: library scans on a background thread.
tests=(
  nam/vantrel_nam_container_tests
  nam/vantrel_nam_slimmable_wavenet_tests
  nam/vantrel_nam_model_tests
  processor/vantrel_processor_tests
  ui/vantrel_ui_tests
)
cmake --build "$build" --target "${tests[@]##*/}" -j2
# halt_on_error makes a reported race fail the run instead of only printing it.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
status=0
for test in "${tests[@]}"; do
  echo "== $test"
  "$build/tests/$test" || status=1
done
exit $status
