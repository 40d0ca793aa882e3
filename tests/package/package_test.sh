#!/bin/sh
# Builds talvex-fennimo_<version>_amd64.deb from SOURCE in WORK and checks
# what it holds (dpkg-deb -c), its control data (dpkg-deb -I), the entries'
# paths, and that lintian finds no error in it.
set -eu
source_dir=$1
work=$2

if ! command -v dpkg-deb >/dev/null 2>&1; then
    echo "dpkg-deb is not installed: the package is not built"
    exit 77
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
# FENNIMO_PACKAGE_BUILD_DIR names a Release build of this source configured
# as below, to be brought up to date instead of building from scratch.
build=${FENNIMO_PACKAGE_BUILD_DIR:-$work/build}
# The ctest environment of the sanitizer build must not reach this build.
env -u ASAN_OPTIONS -u LSAN_OPTIONS -u UBSAN_OPTIONS \
    cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DFENNIMO_BENCH=OFF -DFENNIMO_SANITIZE=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
cmake --build "$build" -j "${JOBS:-2}" >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; exit 1; }
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }

version=$(sed -n 's/^project(Fennimo VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
deb="$work/out/talvex-fennimo_${version}_amd64.deb"
[ -f "$deb" ] || { ls -l "$work/out"; echo "FAIL: no $deb"; exit 1; }

dpkg-deb -c "$deb" >"$work/contents"
dpkg-deb -I "$deb" >"$work/info"
echo "== contents"; cat "$work/contents"
echo "== info"; cat "$work/info"

# Everything an installed system needs, where it belongs.
for path in \
    ./usr/lib/talvex-fennimo/hid \
    ./usr/lib/talvex-fennimo/Gaming \
    ./usr/lib/talvex-fennimo/fennimoctl \
    ./usr/lib/talvex-fennimo/libKelvra.so \
    ./usr/lib/talvex-fennimo/Lan/skin_En.ini \
    ./usr/lib/talvex-fennimo/Lan/skin_Cz.ini \
    ./usr/lib/talvex-fennimo/Lan/skin_Cs.ini \
    ./usr/lib/talvex-fennimo/skins/ball.png \
    ./usr/lib/talvex-fennimo/fonts/NotoSansCJKTC-Regular.otf \
    ./usr/lib/talvex-fennimo/fonts/NotoSansCJKSC-Bold.otf \
    ./usr/lib/talvex-fennimo/fonts/NotoSansCJK.copyright \
    ./usr/lib/talvex-fennimo/icons/hid.svg \
    ./usr/lib/talvex-fennimo/Help/Help.pdf \
    ./usr/lib/udev/rules.d/70-talvex-fennimo.rules \
    ./etc/xdg/autostart/talvex-fennimo-hid.desktop \
    ./usr/share/applications/talvex-fennimo.desktop \
    ./usr/share/icons/hicolor/scalable/apps/talvex-fennimo.svg \
    ./usr/share/icons/hicolor/scalable/apps/talvex-fennimo-hid.svg \
    ./usr/share/man/man1/fennimoctl.1.gz \
    ./usr/share/bash-completion/completions/fennimoctl \
    ./usr/share/metainfo/com.talvex.Fennimo.metainfo.xml \
    ./usr/share/doc/talvex-fennimo/copyright \
    ./usr/share/doc/talvex-fennimo/changelog.gz; do
    grep -q " $path\$" "$work/contents" || fail "$path is not in the package"
done
grep -q ' ./usr/bin/fennimoctl -> ../lib/talvex-fennimo/fennimoctl$' "$work/contents" ||
    fail "/usr/bin/fennimoctl is not a link to the program folder's fennimoctl"
# Nothing from a build tree or another prefix.
if grep -E ' \./usr/local/| \./usr/etc/|_test$|/tests/' "$work/contents"; then
    fail "files outside the install layout"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = talvex-fennimo ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
# Dependencies from the libraries the programs link.
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libsystemd0 libnettle8 libudev1 libx11-6 libxi6 libglib2.0-0; do
    field Depends | tr ',' '\n' | grep -q "^ *$lib\b" || fail "Depends lacks $lib: $(field Depends)"
done
for control in postinst postrm conffiles; do
    grep -qE "^ +[0-9]+ bytes, +[0-9]+ lines +\*? *$control\b" "$work/info" || fail "no $control in the control area"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst | grep -q 'udevadm control --reload-rules' ||
    fail "postinst does not reload the udev rules"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx '/etc/xdg/autostart/talvex-fennimo-hid.desktop' ||
    fail "the autostart entry is not a configuration file"

# The entries start the installed programs.
entry() { dpkg-deb --fsys-tarfile "$deb" | tar -xO "$1"; }
entry ./usr/share/applications/talvex-fennimo.desktop | grep -qx 'Exec=/usr/lib/talvex-fennimo/Gaming' ||
    fail "the menu entry does not start /usr/lib/talvex-fennimo/Gaming"
entry ./etc/xdg/autostart/talvex-fennimo-hid.desktop | grep -qx 'Exec=/usr/lib/talvex-fennimo/hid' ||
    fail "the autostart entry does not start /usr/lib/talvex-fennimo/hid"
entry ./usr/share/man/man1/fennimoctl.1.gz | gzip -dc | grep -q '^\.TH "*fennimoctl"* "*1"*' ||
    fail "the manual page is not a roff page of section 1"

if command -v lintian >/dev/null 2>&1; then
    echo "== lintian"
    lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"
else
    echo "lintian is not installed: not run"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "package $deb checked"
