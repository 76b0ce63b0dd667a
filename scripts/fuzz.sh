#!/usr/bin/env bash
# Fuzzes the storage engine with damaged files: builds the libFuzzer targets
# with clang and sanitizers into build-fuzz/, seeds a corpus from files the
# engine makes itself (and structured damage of them), then runs each target
# for a bounded time. Not part of the test suite.
#   scripts/fuzz.sh [seconds] [workers]
# seconds: the damaged-file target's run (default 300); the definition stream
# and page frame targets run a fifth of it each. workers: parallel jobs (default
# 4, at most 6). Findings land in build-fuzz/findings/; keep each one, once
# fixed, in tests/zdb/fuzz_inputs/, which the test suite replays.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
workers="${2:-4}"
((workers > 6)) && workers=6

# The fuzzer needs clang and its runtime; only this script installs them.
missing=()
for p in clang-14 libclang-rt-14-dev cmake ninja-build; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build=build-fuzz
cmake -S tests/zdb/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --parallel "$workers"

# Seeds: the kept inputs and the engine's own files, made afresh each run.
corpus="$build/corpus"
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$corpus"/{damaged_file,definition_stream,page_frame} "$build/findings"
# Leaks of the seed maker itself are not the subject here.
ASAN_OPTIONS=detect_leaks=0 "$build/make_seeds" "$seeds/damaged_file" "$seeds/definition_stream" "$seeds/page_frame"
cp -n tests/zdb/fuzz_inputs/* "$seeds/damaged_file/" 2>/dev/null || true

# The harness works in private folders under TMPDIR; a run that stops on a
# finding leaves its folder behind, so they live here and go after each run.
export TMPDIR="$PWD/$build/tmp"
findings="$PWD/$build/findings"

run() {  # target corpus seeds seconds
  local target="$1" dir="$2" seed="$3" time="$4"
  echo "== $target for ${time}s with $workers workers"
  mkdir -p "$TMPDIR"
  # Fork mode keeps fuzzing past a finding; each one is saved under findings/.
  "$build/$target" "$dir" "$seed" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
    -artifact_prefix="$findings/$target-" >"$build/$target.log" 2>&1 || true
  grep -E "SUMMARY|fault:" "$build/$target.log" | sort | uniq -c || true
  grep -E "^#[0-9]+" "$build/$target.log" | tail -n 1
  rm -rf "$TMPDIR"
}

run fuzz_damaged_file "$corpus/damaged_file" "$seeds/damaged_file" "$seconds"
run fuzz_definition_stream "$corpus/definition_stream" "$seeds/definition_stream" $((seconds / 5))
run fuzz_page_frame "$corpus/page_frame" "$seeds/page_frame" $((seconds / 5))

echo "findings in $findings:"
ls "$findings"
