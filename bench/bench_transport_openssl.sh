#!/bin/sh
# The TLS reference for bench_transport: the same amount of bytes copied over
# loopback through `openssl s_server` / `openssl s_client` with TLS 1.3 and
# AES-256-GCM. Prints MB/s (10^6 bytes per second) of the copy.
#
# Usage: bench/bench_transport_openssl.sh [MiB, default 256] [port, default 48443]
set -eu
mib=${1:-256}
port=${2:-48443}
work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    exec 3>&-
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=localhost \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
# The server writes what it receives to a file (-quiet keeps its own chatter
# out of it). It also reads its standard input and ends at its end, so it gets
# a pipe that stays open until the script ends.
mkfifo "$work/hold"
exec 3<>"$work/hold"
openssl s_server -accept "$port" -cert "$work/cert.pem" -key "$work/key.pem" -tls1_3 \
    -ciphersuites TLS_AES_256_GCM_SHA384 -quiet -naccept 1 <&3 > "$work/received" 2>/dev/null &
server_pid=$!
sleep 0.5

bytes=$((mib * 1048576))
start=$(date +%s.%N)
head -c "$bytes" /dev/zero | openssl s_client -connect "127.0.0.1:$port" -tls1_3 \
    -ciphersuites TLS_AES_256_GCM_SHA384 -quiet -no_ign_eof > /dev/null 2>&1 || true
# The copy is done when the server has written every byte.
while [ "$(stat -c %s "$work/received")" -lt "$bytes" ]; do sleep 0.01; done
end=$(date +%s.%N)
echo "$start $end $bytes" | awk '{ printf "TLS 1.3 AES-256-GCM copy (openssl s_server/s_client): %.1f MB/s over %d MiB\n", $3 / ($2 - $1) / 1e6, $3 / 1048576 }'
