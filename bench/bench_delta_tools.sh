#!/usr/bin/env bash
# Runs the reference delta tools on one reference/target pair, each at its
# default level, and prints one line per tool:
#   TOOL delta_bytes encode_seconds decode_seconds roundtrip_ok
# Called by bench_delta with two file paths and a scratch folder.
set -euo pipefail
reference="$1"
target="$2"
scratch="$3"

now() { date +%s.%N; }

run_tool() {
    local name="$1" encode_cmd="$2" decode_cmd="$3" delta="$4" rebuilt="$5"
    local start mid end ok
    start=$(now)
    eval "$encode_cmd" > /dev/null 2>&1
    mid=$(now)
    eval "$decode_cmd" > /dev/null 2>&1
    end=$(now)
    if cmp -s "$target" "$rebuilt"; then ok=1; else ok=0; fi
    echo "$name $(stat -c %s "$delta") $(echo "$mid - $start" | bc -l) $(echo "$end - $mid" | bc -l) $ok"
    rm -f "$delta" "$rebuilt"
}

if command -v xdelta3 > /dev/null; then
    run_tool xdelta3 \
        'xdelta3 -e -f -s "$reference" "$target" "$scratch/x.delta"' \
        'xdelta3 -d -f -s "$reference" "$scratch/x.delta" "$scratch/x.out"' \
        "$scratch/x.delta" "$scratch/x.out"
fi
if command -v zstd > /dev/null; then
    run_tool zstd \
        'zstd -q -f --patch-from="$reference" "$target" -o "$scratch/z.delta"' \
        'zstd -q -f -d --patch-from="$reference" "$scratch/z.delta" -o "$scratch/z.out"' \
        "$scratch/z.delta" "$scratch/z.out"
fi
