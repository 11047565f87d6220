#!/bin/busybox sh
# First process of the test virtual machine: mounts the kernel file systems,
# loads the camera and USB modules, plugs in the emulated KQ06, runs every
# test program listed in /tests/list and powers off. The host reads the
# KQVM-* lines from the serial console.

/bin/busybox mkdir -p /proc /sys /dev /tmp /run /sbin /usr/bin /usr/sbin
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
echo "KQVM-BOOTED $(cut -d' ' -f1 /proc/uptime)"

while read -r module args; do
    # shellcheck disable=SC2086 # module parameters are separate words
    insmod "/lib/modules/$module" $args || echo "KQVM-WARN could not load $module"
done </modules.load


export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen GTEST_COLOR=no
export HOME=/tmp XDG_DATA_HOME=/tmp/share

# No udev daemon here: the relay hands kernel device events to libudev
# listeners the way the daemon would.
/tests/kq_uevent_relay >/tmp/relay.log 2>&1 &
/tests/kq06_camera serve >/tmp/camera.log 2>&1 &
echo "KQVM-READY $(cut -d' ' -f1 /proc/uptime)"

failed=0
while read -r name command; do
    echo "KQVM-BEGIN $name"
    # shellcheck disable=SC2086 # the command line carries its own arguments
    timeout -s KILL 300 /tests/$command </dev/null
    rc=$?
    echo "KQVM-RESULT $name $rc $(cut -d' ' -f1 /proc/uptime)"
    [ "$rc" -eq 0 ] || failed=1
done </tests/list

if [ "$failed" -ne 0 ]; then
    echo "KQVM-LOG camera"
    cat /tmp/camera.log
    echo "KQVM-LOG kernel"
    dmesg | tail -n 80
fi
echo "KQVM-DONE"
poweroff -f
