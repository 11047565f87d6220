#!/usr/bin/env bash
# Runs test programs against real kernel camera drivers (vivid, and uvcvideo
# bound to an emulated KQ06 USB camera) inside a throw-away virtual machine.
#
#   run-vm-tests.sh --cache DIR --camera BIN --relay BIN [--supp FILE] NAME=BIN[:ARGS]...
#
# The kernel comes from Debian's linux-image-6.12-amd64 package (fetched with
# apt-get download and cached); the initramfs holds busybox, the needed
# modules, the test programs and their shared libraries, and is cached keyed
# on the kernel version and the hashes of everything put into it. The machine
# boots under qemu with software emulation (TCG) and reports on its serial
# console.
#
# Exit status: 0 all passed, 1 a failure, 77 skipped (qemu or the kernel
# package unavailable). With KQ_REQUIRE_KERNEL_TESTS=1 a skip is a failure.
# KQ_KERNEL_VM_CACHE overrides the cache folder (to share it between builds);
# KQ_KERNEL_VM_TIMEOUT the hard limit in seconds for one boot (default 600).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=""
camera=""
relay=""
supp=""
tests=()
while [ $# -gt 0 ]; do
    case "$1" in
    --cache) cache=$2; shift 2 ;;
    --camera) camera=$2; shift 2 ;;
    --relay) relay=$2; shift 2 ;;
    --supp) supp=$2; shift 2 ;;
    *) tests+=("$1"); shift ;;
    esac
done
cache=${KQ_KERNEL_VM_CACHE:-$cache}
timeout_s=${KQ_KERNEL_VM_TIMEOUT:-600}
meta_package=linux-image-6.12-amd64

say() { echo "kernel-vm: $*"; }

skip() {
    if [ "${KQ_REQUIRE_KERNEL_TESTS:-0}" = "1" ]; then
        say "FAILED (KQ_REQUIRE_KERNEL_TESTS=1): $*"
        exit 1
    fi
    say "SKIPPED: $*"
    exit 77
}

if [ -z "$cache" ] || [ -z "$camera" ] || [ -z "$relay" ] || [ ${#tests[@]} -eq 0 ]; then
    say "usage: $0 --cache DIR --camera BIN --relay BIN [--supp FILE] NAME=BIN[:ARGS]..."
    exit 2
fi

for tool in qemu-system-x86_64 cpio depmod xz dpkg apt-get apt-cache timeout; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-deps)"
done
busybox=$(command -v busybox || true)
if [ -z "$busybox" ] || ldd "$busybox" >/dev/null 2>&1; then
    skip "a static busybox is needed (package busybox-static)"
fi
if ! qemu-system-x86_64 -accel help 2>/dev/null | grep -qx tcg; then
    skip "qemu-system-x86_64 cannot emulate (no TCG accelerator)"
fi

mkdir -p "$cache" || skip "cannot create $cache"

# ---------------------------------------------------------------- kernel
kernel_package=$(apt-cache depends "$meta_package" 2>/dev/null |
    awk '/Depends: linux-image-6/ {print $2; exit}')
if [ -z "$kernel_package" ]; then
    # An older package list may not know it yet.
    apt-get update >/dev/null 2>&1 || true
    kernel_package=$(apt-cache depends "$meta_package" 2>/dev/null |
        awk '/Depends: linux-image-6/ {print $2; exit}')
fi
[ -n "$kernel_package" ] || skip "no package provides $meta_package here"
kver=${kernel_package#linux-image-}
kroot="$cache/kernel-$kver"
if [ ! -f "$kroot/.complete" ]; then
    say "fetching $kernel_package"
    rm -rf "$kroot" "$cache/pkg"
    mkdir -p "$cache/pkg"
    if ! (cd "$cache/pkg" && apt-get download "$kernel_package" >/dev/null 2>&1); then
        apt-get update >/dev/null 2>&1 || true
        (cd "$cache/pkg" && apt-get download "$kernel_package" >/dev/null 2>&1) ||
            skip "apt-get download $kernel_package failed"
    fi
    dpkg -x "$cache"/pkg/*.deb "$kroot" || skip "cannot unpack $kernel_package"
    depmod -b "$kroot" "$kver" || skip "depmod failed on $kernel_package"
    rm -rf "$cache/pkg"
    touch "$kroot/.complete"
fi
vmlinuz="$kroot/boot/vmlinuz-$kver"
moddir="$kroot/lib/modules/$kver"

# Modules to load, with their parameters; dependencies are added in load order.
wanted=(
    "vivid n_devs=1 node_types=0x1 num_inputs=1"
    "evdev"
    "uvcvideo"
    "vhci-hcd"
)

# Prints the path (relative to the modules folder) of a module by name.
module_path() {
    awk -v n="$1" -F: '{
        p = $1; b = p; sub(/.*\//, "", b); sub(/\.ko(\.xz|\.zst|\.gz)?$/, "", b)
        gsub(/-/, "_", b); m = n; gsub(/-/, "_", m)
        if (b == m) { print p; exit }
    }' "$moddir/modules.dep"
}
# Prints the dependencies of a module path in load order (modprobe loads the
# list modules.dep gives from its end).
module_deps() {
    awk -v p="$1" -F': *' '$1 == p { n = split($2, d, " "); for (i = n; i >= 1; i--) print d[i]; exit }' \
        "$moddir/modules.dep"
}

load_order=()
declare -A seen=()
for entry in "${wanted[@]}"; do
    name=${entry%% *}
    args=""
    [ "$name" != "$entry" ] && args=${entry#* }
    path=$(module_path "$name")
    [ -n "$path" ] || skip "kernel $kver has no module $name"
    while read -r dep; do
        [ -n "$dep" ] || continue
        if [ -z "${seen[$dep]:-}" ]; then
            seen[$dep]=1
            load_order+=("$dep")
        fi
    done < <(module_deps "$path")
    seen[$path]=1
    load_order+=("$path|$args")
done

# ---------------------------------------------------------------- initramfs
files=("$camera" "$relay" "$here/vm-init.sh")
[ -n "$supp" ] && files+=("$supp")
for t in "${tests[@]}"; do
    entry=${t#*=}
    files+=("${entry%%:*}")
done
for f in "${files[@]}"; do
    [ -f "$f" ] || { say "missing file $f (build the kernel test targets first)"; exit 1; }
done
key=$( {
    echo "$kver"
    printf '%s\n' "${wanted[@]}" "${tests[@]}"
    sha256sum "${files[@]}" | cut -d' ' -f1
    sha256sum "$busybox" | cut -d' ' -f1
    echo "qt-offscreen-plugin"
} | sha256sum | cut -c1-16)
image="$cache/initramfs-$key.cpio"

if [ ! -f "$image" ]; then
    say "building the initramfs ($key)"
    rm -f "$cache"/initramfs-*.cpio
    stage="$cache/stage"
    rm -rf "$stage"
    mkdir -p "$stage"/{bin,tests,lib/modules,proc,sys,dev,tmp}
    cp "$busybox" "$stage/bin/busybox"
    cp "$here/vm-init.sh" "$stage/init"
    chmod 755 "$stage/init"
    [ -n "$supp" ] && cp "$supp" "$stage/tests/lsan.supp"
    [ -n "$supp" ] || : >"$stage/tests/lsan.supp"

    : >"$stage/modules.load"
    for item in "${load_order[@]}"; do
        path=${item%%|*}
        args=""
        [ "$path" != "$item" ] && args=${item#*|}
        plain=$kver/${path%.xz}
        if [ ! -f "$stage/lib/modules/$plain" ]; then
            mkdir -p "$(dirname "$stage/lib/modules/$plain")"
            case "$path" in
            *.xz) xz -dc "$moddir/$path" >"$stage/lib/modules/$plain" ;;
            *) cp "$moddir/$path" "$stage/lib/modules/$plain" ;;
            esac
            echo "$plain $args" >>"$stage/modules.load"
        fi
    done
    # Lets modprobe inside the machine find anything loaded on demand.
    depmod -b "$stage" "$kver" 2>/dev/null || true

    cp "$camera" "$stage/tests/kq06_camera"
    cp "$relay" "$stage/tests/kq_uevent_relay"
    : >"$stage/tests/list"
    bins=("$camera" "$relay")
    for t in "${tests[@]}"; do
        name=${t%%=*}
        entry=${t#*=}
        bin=${entry%%:*}
        args=""
        [ "$bin" != "$entry" ] && args=${entry#*:}
        cp "$bin" "$stage/tests/$(basename "$bin")"
        echo "$name $(basename "$bin") $args" >>"$stage/tests/list"
        bins+=("$bin")
    done
    # Qt loads its platform plugin at run time, so no ldd sees it: the
    # offscreen plugin goes in at its own path, its libraries with the rest.
    plugin=$(find /usr/lib -path '*qt6/plugins/platforms/libqoffscreen.so' 2>/dev/null | head -n 1)
    if [ -n "$plugin" ]; then
        mkdir -p "$stage$(dirname "$plugin")"
        cp -L "$plugin" "$stage$plugin"
        bins+=("$plugin")
    fi
    # Shared libraries and the dynamic loader, at the paths the loader expects.
    for lib in $(ldd "${bins[@]}" 2>/dev/null | awk '/=> \// {print $3} /^\t\/.*ld-linux/ {print $1}' |
        sort -u); do
        mkdir -p "$stage$(dirname "$lib")"
        cp -L "$lib" "$stage$lib"
    done
    (cd "$stage" && find . -print0 | cpio --null -o -H newc --quiet) >"$image.tmp" &&
        mv "$image.tmp" "$image"
    rm -rf "$stage"
    [ -f "$image" ] || { say "could not build the initramfs"; exit 1; }
fi

# ---------------------------------------------------------------- boot
seconds_since() {
    local ms=$((($(date +%s%N) - $1) / 1000000))
    printf '%d.%03d' $((ms / 1000)) $((ms % 1000))
}
say "booting $kver ($(du -h "$image" | cut -f1) initramfs)"
log="$cache/last-run.log"
start=$(date +%s%N)
booted=""
done_seen=0
failures=0
results=0
while IFS= read -r line; do
    line=${line%$'\r'}
    echo "$line"
    echo "$line" >>"$log.tmp"
    case "$line" in
    KQVM-BOOTED*)
        booted=$(seconds_since "$start")
        say "booted after ${booted}s" ;;
    KQVM-RESULT*)
        results=$((results + 1))
        set -- $line
        [ "${3:-1}" = "0" ] || failures=$((failures + 1)) ;;
    KQVM-DONE*) done_seen=1 ;;
    esac
done < <(: >"$log.tmp"; timeout --kill-after=10 "$timeout_s" qemu-system-x86_64 \
    -accel tcg -cpu max -smp 1 -m 2048 -display none -monitor none -serial stdio \
    -no-reboot -kernel "$vmlinuz" -initrd "$image" \
    -append "console=ttyS0 panic=-1 quiet loglevel=3 rdinit=/init" </dev/null 2>&1)
mv -f "$log.tmp" "$log" 2>/dev/null
total=$(seconds_since "$start")

if [ "$done_seen" -ne 1 ]; then
    say "FAILED: the machine did not finish (hard limit ${timeout_s}s, ${total}s elapsed)"
    exit 1
fi
if [ "$results" -ne "${#tests[@]}" ]; then
    say "FAILED: ${results} of ${#tests[@]} test programs reported"
    exit 1
fi
say "boot ${booted}s, whole run ${total}s, $failures of $results test programs failed"
[ "$failures" -eq 0 ]
