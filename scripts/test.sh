#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs all tests,
# then runs the thread tests under ThreadSanitizer and the parser fuzz target for a short budget.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/tests"
# The SQLCipher 4 engine is required here: without it its tests would be skipped and the run still pass.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTM_SANITIZE=ON -DTM_WARNINGS_AS_ERRORS=ON \
  -DTM_REQUIRE_SQLCIPHER4=ON
cmake --build "$build" --parallel "$(nproc)"
if [ ! -f "$build/App/libsqlcipher.so" ]; then
  echo "The SQLCipher 4 engine (libsqlcipher.so) was not built; its tests cannot run." >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300

# The thread test programs and the positive control of the Qt hand-off models under ThreadSanitizer, in a build
# folder of their own; only those targets are built. Any report fails its test.
tsan_build="$root/build/tsan"
cmake -S "$root" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTM_SANITIZE_THREAD=ON -DTM_WARNINGS_AS_ERRORS=ON
cmake --build "$tsan_build" --parallel "$(nproc)" \
  --target ThreadSanitizerHandOffsControl OrloSystemThreadTests OrloDataThreadTests
(cd "$tsan_build" && ctest -L tsan --output-on-failure --parallel "$(nproc)" --timeout 300)

# The parser fuzz target, built with clang in its own folder, runs for a fixed short budget over the committed
# seeds; new inputs go to a scratch folder so the committed corpus stays as it is. A crash fails the run.
fuzz_build="$root/build/fuzz"
fuzz_flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS="$fuzz_flags" -DCMAKE_C_FLAGS="$fuzz_flags" -DTM_BUILD_FUZZ=ON -DTM_BUILD_TESTS=OFF
cmake --build "$fuzz_build" --target SQLParserFuzz --parallel "$(nproc)"
fuzz_scratch=$(mktemp -d)
trap 'rm -rf "$fuzz_scratch"' EXIT
if "$fuzz_build/fuzz/SQLParserFuzz" -max_total_time=20 -seed=1 -max_len=4096 -print_final_stats=1 \
     -artifact_prefix="$fuzz_build/" "$fuzz_scratch" "$root/fuzz/corpus" > "$fuzz_build/fuzz.log" 2>&1; then
  grep -E '^(Done|stat::number_of_executed_units)' "$fuzz_build/fuzz.log" || true
  echo "fuzz: SQLParserFuzz passed"
else
  tail -n 60 "$fuzz_build/fuzz.log"
  echo "fuzz: SQLParserFuzz FAILED (input saved in $fuzz_build/)"
  exit 1
fi
