#!/usr/bin/env bash
# Builds the scale-file reader harness with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer, then runs it.
#   fuzz/build-and-run.sh [seconds]   (default 180)
# Output and the corpus go to build/fuzz/; any crash input is left there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/fuzz"
seconds=${1:-180}
mkdir -p "$out/corpus"

qt_flags=$(pkg-config --cflags Qt6Core)
qt_libs=$(pkg-config --libs Qt6Core)
sources=(
    "$top/fuzz/ScaleFileFuzz.cpp"
    "$top/measure/ScaleFile.cpp"
    "$top/measure/ScaleLibrary.cpp"
    "$top/measure/ScaleUnits.cpp"
    "$top/lang/LangTexts.cpp"
    "$top/platform/AtomicFile.cpp"
    "$top/platform/DiagnosticLog.cpp"
    "$top/platform/IniFile.cpp"
    "$top/platform/LineFile.cpp"
    "$top/platform/Paths.cpp"
    "$top/platform/TextCodec.cpp"
)
# shellcheck disable=SC2086
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$top" $qt_flags "${sources[@]}" $qt_libs \
    -o "$out/scale_file_fuzz"

# Seeds: a valid file of the three defaults plus one user record.
if [ -z "$(ls -A "$out/corpus")" ]; then
    printf '@Low[14.2cm,Non-contact]\r\n1\r\n0\r\n3000\r\n2250\r\n2\r\n2\r\n1\r\n1\r\n255\r\n0\r\n0\r\n0\r\n1\r\n3\r\n' \
        > "$out/corpus/seed_one_record.txt"
    printf 'Mine\r\n4\r\n1\r\n2540\r\n1905\r\n1\r\n3\r\n0\r\n2\r\n65280\r\n1\r\n47,6\r\n1\r\n0\r\n2\r\n' \
        > "$out/corpus/seed_user_record.txt"
fi

cd "$out"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
./scale_file_fuzz -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 corpus
