#!/usr/bin/env bash
# Builds libFuzzer harnesses for the parsers of outside input with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, then runs them.
#   fuzz/build-and-run.sh [seconds]                  the scale-file harness (default 180 s)
#   fuzz/build-and-run.sh <harness|all> [seconds] [libFuzzer options...]
#                                                    one harness, or each in turn
#   fuzz/build-and-run.sh list                       the harness names
# Binaries, corpora (build/fuzz/<harness>-corpus/) and any crashing input
# (build/fuzz/<harness>-crash-*) go to build/fuzz/. Every run has a memory
# limit (KQ_FUZZ_MEMORY_MB, default 512, for the resident size and for any
# one allocation), so an input that makes a reader allocate far beyond
# what its result can be is a finding like a crash. A new corpus starts
# from the seeds below and the committed inputs in fuzz/corpus/<harness>/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/fuzz"

harnesses=(scale_file camera_frame settings_file stage_reply table_text table_xlsx table_xls edid
    lang_file still_jpeg still_bmp avi_reader)
memory_mb=${KQ_FUZZ_MEMORY_MB:-512}

# The measurement table's model and its three file formats.
table_sources="measure/MeasureTable.cpp measure/MeasureTableFiles.cpp measure/XlsReader.cpp
    measure/XlsWriter.cpp measure/XlsxReader.cpp measure/XlsxTable.cpp measure/SheetNumbers.cpp
    measure/XlsNumberFormats.cpp measure/Labels.cpp measure/Geometry.cpp
    measure/ScaleUnits.cpp lang/LangTexts.cpp lang/Retranslate.cpp lang/SaveFailureNotice.cpp
    platform/AtomicFile.cpp platform/DataFile.cpp platform/DiagnosticLog.cpp
    platform/FileError.cpp platform/IniFile.cpp platform/LineFile.cpp platform/MessageBox.cpp
    platform/Paths.cpp platform/TextCodec.cpp"
table_packages="Qt6Core Qt6Gui xlsxwriter libzip pugixml freexl"

# The still readers of the gallery, the view and the measuring.
still_sources="library/GalleryPictures.cpp library/ImageSignature.cpp measure/PictureReader.cpp
    platform/PictureDecoding.cpp"

# Sources of each harness, relative to the top folder.
declare -A sources=(
    [scale_file]="fuzz/ScaleFileFuzz.cpp measure/ScaleFile.cpp measure/ScaleLibrary.cpp
        measure/ScaleUnits.cpp lang/LangTexts.cpp lang/SaveFailureNotice.cpp
        platform/AtomicFile.cpp platform/DataFile.cpp platform/DiagnosticLog.cpp
        platform/FileError.cpp platform/IniFile.cpp platform/LineFile.cpp
        platform/MessageBox.cpp platform/Paths.cpp platform/TextCodec.cpp"
    [camera_frame]="fuzz/FrameDecoderFuzz.cpp camera/FrameDecoder.cpp camera/YuyvToRgb.cpp"
    [settings_file]="fuzz/SettingsFileFuzz.cpp app/DefData.cpp platform/AtomicFile.cpp
        platform/DataFile.cpp platform/FileError.cpp platform/IniFile.cpp
        platform/LineFile.cpp platform/TextCodec.cpp"
    [stage_reply]="fuzz/StageReplyFuzz.cpp stagectl/Protocol.cpp stagectl/PortTable.cpp"
    [table_text]="fuzz/TableTextFuzz.cpp $table_sources"
    [table_xlsx]="fuzz/TableXlsxFuzz.cpp $table_sources"
    [table_xls]="fuzz/TableXlsFuzz.cpp $table_sources"
    [edid]="fuzz/EdidFuzz.cpp platform/Edid.cpp"
    [lang_file]="fuzz/LangFileFuzz.cpp lang/LangTexts.cpp lang/LangKeys.cpp platform/IniFile.cpp
        platform/AtomicFile.cpp platform/DataFile.cpp platform/FileError.cpp
        platform/LineFile.cpp platform/Paths.cpp platform/TextCodec.cpp"
    [still_jpeg]="fuzz/StillJpegFuzz.cpp $still_sources"
    [still_bmp]="fuzz/StillBmpFuzz.cpp $still_sources"
    [avi_reader]="fuzz/AviReaderFuzz.cpp media/VideoReader.cpp"
)
# pkg-config modules each links.
declare -A packages=(
    [scale_file]="Qt6Core"
    [camera_frame]="Qt6Core Qt6Gui libturbojpeg"
    [settings_file]="Qt6Core"
    [stage_reply]=""
    [table_text]="$table_packages"
    [table_xlsx]="$table_packages"
    [table_xls]="$table_packages"
    [edid]="Qt6Core"
    [lang_file]="Qt6Core"
    [still_jpeg]="Qt6Core Qt6Gui libjpeg"
    [still_bmp]="Qt6Core Qt6Gui libjpeg"
    [avi_reader]="Qt6Core Qt6Gui libavformat libavcodec libswscale libavutil"
)
# Headers that need Qt's meta-object compiler.
declare -A mocs=(
    [table_text]="measure/MeasureTable.h"
    [table_xlsx]="measure/MeasureTable.h"
    [table_xls]="measure/MeasureTable.h"
)
# Sanitizer options beyond the common ones. The .xls reader's children die
# on many inputs (inside libfreexl, by design out of the harness's way);
# symbolizing each of their reports would take most of the run, so that
# harness reports without symbols (replay an input with symbolize=1).
declare -A asan_extra=(
    [table_xls]=":symbolize=0"
)
# Seconds one input may take (the .xls reader waits up to 30 s for its
# child process, twice per input).
declare -A timeouts=(
    [table_xls]=75
)
# Longest input libFuzzer makes.
declare -A max_len=(
    [scale_file]=8192
    [camera_frame]=262144
    [settings_file]=16384
    [stage_reply]=320
    [table_text]=65536
    [table_xlsx]=262144
    [table_xls]=262144
    [edid]=512
    [lang_file]=32768
    [still_jpeg]=65536
    [still_bmp]=16384
    [avi_reader]=131072
)

# Seed writers, called with the empty corpus folder.
seed_scale_file() {
    printf '@Low[14.2cm,Non-contact]\r\n1\r\n0\r\n3000\r\n2250\r\n2\r\n2\r\n1\r\n1\r\n255\r\n0\r\n0\r\n0\r\n1\r\n3\r\n' \
        > "$1/seed_one_record.txt"
    printf 'Mine\r\n4\r\n1\r\n2540\r\n1905\r\n1\r\n3\r\n0\r\n2\r\n65280\r\n1\r\n47,6\r\n1\r\n0\r\n2\r\n' \
        > "$1/seed_user_record.txt"
}
seed_camera_frame() {
    # Real JPEGs (one without Huffman tables) and YUYV frames, made by turbojpeg.
    # shellcheck disable=SC2046
    clang++ -std=c++20 -O1 $(pkg-config --cflags libturbojpeg) "$top/fuzz/FrameSeeds.cpp" \
        $(pkg-config --libs libturbojpeg) -o "$out/camera_frame_seeds"
    "$out/camera_frame_seeds" "$1"
}
seed_settings_file() {
    cat > "$1/seed_settings.ini" <<'INI'
[Initial]
DefData.Init=1
[ListPath]
DefData.BmpPath=/tmp
DefData.JpgPath=/nonexistent
[Language]
DefData.Language=English
[Setting]
DefData.MainWindowsSize=3
[PhotoDate]
DefData.TodayDate=20261212
[PhotoNumber]
DefData.BmpNumber=7
DefData.JpgNumber=0x10
[SMI_Setting]
DefData.SMI_TextColor=$FF00
DefData.SMI_Precision=12
[FMT_Setting]
DefData.FMT_Width=640
DefData.FMT_Height=480
DefData.FMT_MediaSubType={47504A4D-0000-0010-8000-00AA00389B71}
INI
    # A UTF-16LE file with its byte order mark, CR LF lines and a comment.
    { printf '\xff\xfe'; printf '; kept\r\n[MI_Setting]\r\nDefData.MI_OutputFmt=-2\r\n' | iconv -f UTF-8 -t UTF-16LE; } \
        > "$1/seed_utf16.ini"
}
seed_stage_reply() {
    # Byte 0 picks the locale (odd: UTF-8) and a port number (the other
    # bits), byte 1 the wide buffer size; the rest is the reply or port list.
    printf '\x00\x41QD47TW01' > "$1/seed_serial"
    printf '\x01\x41  -2147483649xyz' > "$1/seed_number"
    printf '\x01\x05\xc3\xa9\xe2\x82' > "$1/seed_cut_utf8"
    printf '\x04\x41/dev/ttyUSB0:/dev/ttyACM1::/tmp/pty' > "$1/seed_port_list"
}

# Tables as the program writes them, made by the table writers themselves.
seed_table() {
    local kind=$1 folder=$2
    build_tool table_seeds fuzz/TableSeeds.cpp
    "$out/table_seeds" "$folder" "$kind"
}
seed_table_text() { seed_table txt "$1"; }
seed_table_xlsx() { seed_table xlsx "$1"; }
# Among them a workbook whose long string runs over three records: valid,
# and libfreexl 1.0.6 crashes on it (in the reader's child process).
seed_table_xls() { seed_table xls "$1"; }

# A plain program (no fuzzer) from the table sources, for the seeds.
build_tool() {
    local name=$1 main=$2 src=()
    for f in $table_sources; do src+=("$top/$f"); done
    /usr/lib/qt6/libexec/moc "$top/measure/MeasureTable.h" -o "$out/moc_tool_MeasureTable.cpp"
    # shellcheck disable=SC2086
    clang++ -std=c++20 -O1 -fPIC -I"$top" $(pkg-config --cflags $table_packages) "$top/$main" \
        "${src[@]}" "$out/moc_tool_MeasureTable.cpp" $(pkg-config --libs $table_packages) \
        -o "$out/$name"
}

seed_lang_file() {
    cp "$top/data/Lang/English.ini" "$1/seed_english_utf16.ini"
    printf '[Fuzz]\nFont->Name=Noto Sans\nFont->Charset=134\nOKBtn_Dlg=OK\n' > "$1/seed_utf8.ini"
}
# Stills as programs write them, and the headers that claim more than
# their files hold (the same makers as the tests' fixtures).
seed_still() {
    local kind=$1 folder=$2
    # shellcheck disable=SC2046
    clang++ -std=c++20 -O1 -fPIC -I"$top" $(pkg-config --cflags Qt6Core Qt6Gui libjpeg) \
        "$top/fuzz/StillSeeds.cpp" $(pkg-config --libs Qt6Core Qt6Gui libjpeg) \
        -o "$out/still_seeds"
    QT_QPA_PLATFORM=offscreen "$out/still_seeds" "$folder" "$kind"
}
seed_still_jpeg() { seed_still jpeg "$1"; }
seed_still_bmp() { seed_still bmp "$1"; }
seed_avi_reader() {
    # Short MJPEG and raw AVIs as recorders write them.
    ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48:rate=10 -t 4 -c:v mjpeg \
        "$1/seed_mjpeg.avi"
    ffmpeg -loglevel error -f lavfi -i testsrc=size=32x24:rate=5 -t 2 -c:v rawvideo \
        -pix_fmt bgr24 "$1/seed_raw.avi"
}

seed_edid() {
    # A 24-inch monitor's base block and a 27-inch one with an HDMI extension,
    # laid out by the VESA rules with their checksums.
    python3 - "$1" <<'PY'
import sys
def seal(b):
    b[127] = (256 - sum(b[:127]) % 256) % 256
def timing(clock, ha, hb, va, vb, wmm, hmm):
    return bytes([clock & 0xFF, clock >> 8, ha & 0xFF, hb & 0xFF, ((ha >> 8) << 4) | (hb >> 8),
                  va & 0xFF, vb & 0xFF, ((va >> 8) << 4) | (vb >> 8), 88, 44, 0x45, 0,
                  wmm & 0xFF, hmm & 0xFF, ((wmm >> 8) << 4) | (hmm >> 8), 0, 0, 0x1E])
def name(text):
    t = text.encode()[:13]
    t = t + (b"\n" if len(t) < 13 else b"")
    return bytes([0, 0, 0, 0xFC, 0]) + t.ljust(13, b" ")
def base(maker, cm, dtd, text, ext):
    b = bytearray(128)
    b[0:8] = bytes([0, 255, 255, 255, 255, 255, 255, 0])
    i = ((ord(maker[0]) - 64) << 10) | ((ord(maker[1]) - 64) << 5) | (ord(maker[2]) - 64)
    b[8], b[9], b[10], b[11] = i >> 8, i & 0xFF, 0xC3, 0xA0
    b[18], b[19], b[20], b[21], b[22], b[23], b[24] = 1, 3, 0xA5, cm[0], cm[1], 120, 0x3A
    b[54:72] = dtd
    b[72:90] = name(text)
    b[126] = ext
    seal(b)
    return b
one = base("DEL", (53, 30), timing(14850, 1920, 280, 1080, 45, 531, 299), "DELL P2419H", 0)
two = base("GSM", (60, 34), timing(24150, 2560, 160, 1440, 41, 597, 336), "LG QHD", 1)
ext = bytearray(128)
ext[0:4] = bytes([2, 3, 4, 0xF0])
ext[4:22] = timing(7425, 1280, 370, 720, 30, 1600, 900)
seal(ext)
open(sys.argv[1] + "/seed_office24.bin", "wb").write(one)
open(sys.argv[1] + "/seed_wqhd27_ext.bin", "wb").write(two + ext)
PY
}

build() {
    local name=$1 flags="" libs="" src=()
    if [ -n "${packages[$name]}" ]; then
        # shellcheck disable=SC2086
        flags=$(pkg-config --cflags ${packages[$name]})
        # shellcheck disable=SC2086
        libs=$(pkg-config --libs ${packages[$name]})
    fi
    for f in ${sources[$name]}; do src+=("$top/$f"); done
    for h in ${mocs[$name]:-}; do
        /usr/lib/qt6/libexec/moc "$top/$h" -o "$out/moc_${name}_$(basename "$h" .h).cpp"
        src+=("$out/moc_${name}_$(basename "$h" .h).cpp")
    done
    # shellcheck disable=SC2086
    clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
        -fno-sanitize-recover=undefined -I"$top" $flags "${src[@]}" $libs -o "$out/${name}_fuzz"
}

run() {
    local name=$1 seconds=$2 corpus="$out/$1-corpus"
    mkdir -p "$corpus"
    if [ -z "$(ls -A "$corpus")" ]; then
        "seed_$name" "$corpus"
        if [ -d "$top/fuzz/corpus/$name" ]; then
            cp "$top/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
        fi
    fi
    (
        cd "$out"
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${asan_extra[$name]:-}"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
        "./${name}_fuzz" -max_total_time="$seconds" -max_len="${max_len[$name]}" \
            -timeout="${timeouts[$name]:-10}" -rss_limit_mb="$memory_mb" \
            -malloc_limit_mb="$memory_mb" -print_final_stats=1 -artifact_prefix="$out/$name-" \
            "${extra[@]}" "$corpus"
    )
}

target=${1:-scale_file}
if [[ $target =~ ^[0-9]+$ ]]; then # the older form: seconds only
    set -- scale_file "$target"
    target=scale_file
fi
seconds=${2:-180}
extra=("${@:3}")
case $target in
list)
    printf '%s\n' "${harnesses[@]}"
    exit 0
    ;;
all) chosen=("${harnesses[@]}") ;;
*)
    if [ -z "${sources[$target]+set}" ]; then
        echo "unknown harness '$target'; one of: ${harnesses[*]} all" >&2
        exit 2
    fi
    chosen=("$target")
    ;;
esac
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
    echo "seconds must be a whole number, not '$seconds'" >&2
    exit 2
fi

mkdir -p "$out"
for name in "${chosen[@]}"; do
    echo "== $name: building"
    build "$name"
    echo "== $name: running for $seconds s"
    run "$name" "$seconds"
done
