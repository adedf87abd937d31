#!/usr/bin/env bash
# Set-up, build and run on a fresh Debian or Ubuntu machine.
#   ./dev.sh run    install what is missing, build, start the program in examples/
#   ./dev.sh test   install what is missing, build, run every test (also
#                   sanitized, the core for WebAssembly, and a short fuzzing run)
#   FUZZ_SECONDS=3600 ./dev.sh fuzz   a longer fuzzing run
set -euo pipefail
cd "$(dirname "$0")"

# What building and running the programs and the page need; the tests need the rest.
run_packages=(g++ cmake make pkg-config libcli11-dev libpng-dev libsdl2-dev libx11-dev librsvg2-bin
              clang-22 lld-22 libc++-22-dev-wasm32 libclang-rt-22-dev-wasm32 wasi-libc)
test_packages=(libgtest-dev libbenchmark-dev xvfb x11-utils xdotool imagemagick openbox clang-14 libclang-rt-14-dev
               valgrind libxml2-utils w3c-sgml-lib chromium poppler-utils time nodejs)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The two programs only: what a first run needs.
build_programs() {
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
  cmake --build build -j "$(nproc)" --target dominio-mn dominio-mn-batch
}

# Everything: the programs, the tests and the benchmarks.
build_all() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON > /dev/null
  cmake --build build -j "$(nproc)"
}

# The core for WebAssembly and the offline page, build/dominio-mn.html.
build_page() {
  [ -f build-wasm/CMakeCache.txt ] || cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake \
    -DCMAKE_BUILD_TYPE=Release -DDOMINIO_PAGE_OUTPUT="$PWD/build/dominio-mn.html" > /dev/null
  cmake --build build-wasm -j "$(nproc)"
}

# The core for WebAssembly, run under Node: its JSON lines for the examples'
# table must be the batch's, byte for byte.
same_records() {  # what, the batch's lines, the core's
  if [ "$2" != "$3" ]; then
    echo "the core for WebAssembly gives other numbers than the batch for $1" >&2
    diff <(echo "$2") <(echo "$3") >&2 || true
    return 1
  fi
}
wasm_core() {
  local native wasm folder
  native="$(cd examples && ../build/dominio-mn-batch --format jsonl sezioni.csv 2>/dev/null)" || [ $? -le 1 ]
  wasm="$(node --no-warnings tests/wasm/run.mjs build-wasm/core_smoke sezioni.csv < examples/sezioni.csv)"
  same_records "the examples' rectangles" "$native" "$wasm" || return 1
  # Sections as drawn under N, Mx and My, the examples' and 300 random
  # actions on them (outside the domain too): the same bits.
  folder="$(mktemp -d)"
  cp examples/colonne.txt "$folder/"
  { cat examples/azioni.csv
    awk 'BEGIN { srand(7); for (k = 1; k <= 300; ++k)
      printf "Casuale;%d;%s;%.4f;%.4f;%.4f\n", k, (k % 2 ? "P1" : "palo"), -7000 + 9000 * rand(), 900 * rand() - 450, 900 * rand() - 450 }'
  } > "$folder/azioni.csv"
  native="$(cd "$folder" && "$OLDPWD/build/dominio-mn-batch" --sezioni colonne.txt --format jsonl azioni.csv 2>/dev/null)" || [ $? -le 1 ]
  wasm="$(cd "$folder" && node --no-warnings "$OLDPWD/tests/wasm/run.mjs" "$OLDPWD/build-wasm/core_smoke" azioni.csv colonne.txt < azioni.csv)"
  rm -rf "$folder"
  same_records "sections as drawn" "$native" "$wasm" || return 1
  echo "The core for WebAssembly: the same JSON lines as the batch (sections as drawn too)"
}

# The page in headless Chromium (puppeteer-core from the npm registry, at the
# versions of tests/page/package-lock.json), against the batch.
page_tests() {
  # Debian's npm is a package of its own; NodeSource's nodejs carries one.
  command -v npm > /dev/null || install_missing npm
  if [ ! -d tests/page/node_modules/puppeteer-core ]; then
    (cd tests/page && npm ci --no-audit --no-fund --loglevel=error --cache "$PWD/../../build/npm-cache")
  fi
  node --test tests/page/page_test.mjs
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

# The batch's table checks again under ThreadSanitizer (its rows are checked
# on several threads): any report of a data race fails the run.
thread_sanitized_tests() {
  [ -f build-tsan/CMakeCache.txt ] ||
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOMINIO_TSAN=ON -DDOMINIO_INTERACTIVE=OFF
  cmake --build build-tsan -j "$(nproc)" --target dominio-mn-batch dominio_core_tests
  TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
    ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" \
      -R 'BatchTest\.(EveryNumberOfThreadsWrites|TheCodesRules|SectionsAsDrawn|ATableNeeds|SectionTables|MalformedTables|ValuesOutOfRange|ASectionFileGives)|DrawnCache'
}

# libFuzzer over the data file reader, the value format and the section
# table reader, for
# FUZZ_SECONDS each (30 by default).
fuzz() {
  [ -f build-fuzz/CMakeCache.txt ] || CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOMINIO_FUZZ=ON
  cmake --build build-fuzz -j "$(nproc)"
  local seconds="${FUZZ_SECONDS:-30}"
  for target in section_data node_value section_table section_file; do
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
    install_missing "${run_packages[@]}"
    build_programs
    build_page
    echo "The page, to open in any browser: $PWD/build/dominio-mn.html"
    cd examples
    exec ../build/dominio-mn
    ;;
  test)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    build_all
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    build_page
    wasm_core
    page_tests
    sanitized_tests
    thread_sanitized_tests
    fuzz
    ;;
  fuzz)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    fuzz
    ;;
  *)
    echo "usage: $0 run|test|fuzz" >&2
    exit 64
    ;;
esac
