#!/usr/bin/env bash
# The Debian package holds the programs and pages under /usr and declares the shared libraries
# the programs need (dpkg-shlibdeps), so that apt installs them with it.
set -u
build_dir=$1
version=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "FAIL: cpack did not build the package"
    exit 1
fi
deb=$(ls "$work"/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no .deb in $(ls "$work")"; exit 1; }

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "package version $(dpkg-deb -f "$deb" Version), expected $version"
# The README's install line names the package by this machine's architecture.
[ "$(basename "$deb")" = "eprom-programmer_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "the package is named $(basename "$deb"), not for $(dpkg --print-architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 'libstdc\+\+6' libncursesw6; do
    grep -qE "(^|, )($library)( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in bin/eprom4 bin/eprom1 bin/hex2bin bin/split4 bin/eprom-sim \
            share/man/man1/eprom4.1 share/man/man1/eprom1.1 share/man/man1/hex2bin.1 \
            share/man/man1/split4.1 share/man/man1/eprom-sim.1; do
    grep -qx "\./usr/$path" <<<"$contents" || fail "the package lacks /usr/$path"
done
[ "$failures" -eq 0 ] && echo "package $(basename "$deb"): Depends: $depends"
exit $((failures > 0))
