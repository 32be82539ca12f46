#!/usr/bin/env bash
# Runs the core tests under Valgrind memcheck in a Debug build without sanitizers; any invalid
# access, use of uninitialised memory or definite/indirect leak fails the run.
#
#   scripts/valgrind.sh                       every core test executable
#   scripts/valgrind.sh store_tests           chosen ones
#   VEXA_VALGRIND_BUILD=build/dev scripts/valgrind.sh    another Debug build folder
#
# Logs go to <build>/valgrind/<test>.<pid>.log (one per process), test output to <test>.out. scripts/valgrind.supp holds suppressions for system
# libraries only, never for our own code.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh valgrind

build="${VEXA_VALGRIND_BUILD:-build/valgrind}"
tests=("$@")
[ ${#tests[@]} -eq 0 ] && tests=(platform_tests props_tests dialect_tests dictionary_tests store_tests
                                 login_component_tests connection_tests login_tests)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXA_SANITIZE=OFF -DVEXA_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j2 --target "${tests[@]}" >/dev/null
mkdir -p "$build/valgrind"

failed=0
for test in "${tests[@]}"; do
  binary=$(find "$build/tests" -type f -name "$test" -perm -u+x | head -1)
  rm -f "$build/valgrind/$test".*
  start=$(date +%s)
  # Forked children are checked too (Valgrind follows fork), each into a log of its own.
  if QT_QPA_PLATFORM=offscreen valgrind --tool=memcheck --leak-check=full \
      --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
      --error-exitcode=1 --track-origins=yes --suppressions=scripts/valgrind.supp \
      --log-file="$build/valgrind/$test.%p.log" "$binary" >"$build/valgrind/$test.out" 2>&1; then
    result=clean
  else
    result=FAILED
    failed=1
  fi
  errors=$(cat "$build/valgrind/$test".*.log | grep "ERROR SUMMARY" | awk '{s += $4} END {print s + 0}')
  printf '%-24s %-7s %3d s, %s errors\n' "$test" "$result" $(( $(date +%s) - start )) "$errors"
done
exit "$failed"
