#!/usr/bin/env bash
# Helpers of bench_delta (which does all the timing itself).
#
#   bench_delta_tools.sh pairs CACHE
#     Prints "name reference target" lines for real binary pairs: two versions
#     of a large shared library and of a command-line program, taken from the
#     Debian archive with apt-get download (the oldest and the newest version
#     apt knows of) into the cache folder and unpacked there. Pairs whose
#     packages cannot be had (offline, or fewer than two versions known) are
#     skipped with a note on standard error; nothing else fails.
#
#   bench_delta_tools.sh peers
#     Prints the names of the peer tools that are installed (xdelta3, zstd).
#     They are for comparison only; `apt-get install xdelta3 zstd` brings them.
set -uo pipefail

fetch_pair() {
    local cache="$1" name="$2" package="$3" member="$4"
    if ! command -v apt-cache > /dev/null || ! command -v apt-get > /dev/null; then
        echo "skipping $name: no apt" >&2
        return 0
    fi
    local versions
    mapfile -t versions < <(apt-cache madison "$package" 2> /dev/null | awk -F'|' '{gsub(/ /, "", $2); print $2}' |
        sort -V -u)
    if [ "${#versions[@]}" -lt 2 ]; then
        echo "skipping $name: fewer than two versions of $package known to apt" >&2
        return 0
    fi
    local files=() version file deb
    for version in "${versions[0]}" "${versions[-1]}"; do
        file="$cache/$name-$version"
        if [ ! -s "$file" ]; then
            deb=$(ls "$cache/${package}_${version//:/%3a}_"*.deb 2> /dev/null | head -n 1)
            if [ -z "$deb" ]; then
                (cd "$cache" && timeout 120 apt-get download -q "$package=$version" > /dev/null 2>&1)
                deb=$(ls "$cache/${package}_${version//:/%3a}_"*.deb 2> /dev/null | head -n 1)
            fi
            if [ -z "$deb" ] || ! dpkg-deb --fsys-tarfile "$deb" | tar -x -O "$member" > "$file.part" 2> /dev/null ||
                [ ! -s "$file.part" ]; then
                rm -f "$file.part"
                echo "skipping $name: could not get $package $version" >&2
                return 0
            fi
            mv "$file.part" "$file"
        fi
        files+=("$file")
    done
    echo "$name ${files[0]} ${files[1]}"
}

case "${1:-}" in
pairs)
    cache="${2:?cache folder}"
    mkdir -p "$cache"

    multiarch=$(gcc -dumpmachine 2> /dev/null || echo x86_64-linux-gnu)
    fetch_pair "$cache" g_debian_libcrypto.so.3 libssl3 "./usr/lib/$multiarch/libcrypto.so.3"
    fetch_pair "$cache" g_debian_python3.11 python3.11-minimal ./usr/bin/python3.11
    ;;
peers)
    for tool in xdelta3 zstd; do
        command -v "$tool" > /dev/null && echo "$tool"
    done
    ;;
*)
    echo "usage: $0 pairs CACHE | peers" >&2
    exit 2
    ;;
esac
exit 0
