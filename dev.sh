#!/usr/bin/env bash
# Set-up, build and run on a fresh Debian or Ubuntu machine.
#   ./dev.sh run    install what is missing, build, start the program in examples/
#   ./dev.sh test   install what is missing, build, run every test (also
#                   sanitized, and a short fuzzing run)
#   FUZZ_SECONDS=3600 ./dev.sh fuzz   a longer fuzzing run
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ cmake make pkg-config libcli11-dev libpng-dev libsdl2-dev libx11-dev libgtest-dev libbenchmark-dev xvfb x11-utils xdotool
          imagemagick openbox clang-14 libclang-rt-14-dev valgrind
          libxml2-utils w3c-sgml-lib chromium poppler-utils time)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$(nproc)"
}

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer:
# any report about our code fails the run.
sanitized_tests() {
  [ -f build-asan/CMakeCache.txt ] || cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOMINIO_SANITIZE=ON
  cmake --build build-asan -j "$(nproc)"
  ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
}

# libFuzzer over the data file reader, the value format and the section
# table reader, for
# FUZZ_SECONDS each (30 by default).
fuzz() {
  [ -f build-fuzz/CMakeCache.txt ] || CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOMINIO_FUZZ=ON
  cmake --build build-fuzz -j "$(nproc)"
  local seconds="${FUZZ_SECONDS:-30}"
  for target in section_data node_value section_table; do
    mkdir -p "build-fuzz/corpus-$target" "build-fuzz/artifacts-$target"
    echo "Fuzzing $target for $seconds s"
    local status=0
    (cd build-fuzz && "./${target}_fuzz" -max_total_time="$seconds" -max_len=65536 \
      -artifact_prefix="artifacts-$target/" "corpus-$target" "../tests/fuzz/corpus/$target") \
      > "build-fuzz/$target.log" 2>&1 || status=$?
    tail -n 3 "build-fuzz/$target.log"
    [ "$status" = 0 ] || { echo "fuzzing $target found a fault: build-fuzz/$target.log" >&2; return 1; }
  done
}

case "${1:-}" in
  run)
    install_missing
    build
    cd examples
    exec ../build/dominio-mn
    ;;
  test)
    install_missing
    build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    sanitized_tests
    fuzz
    ;;
  fuzz)
    install_missing
    fuzz
    ;;
  *)
    echo "usage: $0 run|test|fuzz" >&2
    exit 64
    ;;
esac
