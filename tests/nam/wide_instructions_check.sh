#!/usr/bin/env bash
# Checks that AVX-512 instructions appear only in the wide kernels, so the same
# binary runs on processors without them:
#   - in the engine library, only the *_avx512.cpp objects hold any (and they do);
#   - in each linked program, only functions whose names carry "avx512" hold any,
#     which catches an inline function the linker merged from a wide object.
# Usage: wide_instructions_check.sh <engine library .a> <linked program>...
set -euo pipefail
if [[ $# -lt 2 ]]; then
    echo "usage: $0 <engine library .a> <linked program>..."
    exit 2
fi
library=$1
shift

# Prints "object<TAB>function" for every AVX-512 instruction: an EVEX prefix
# (0x62 after any address-size or segment prefix) or a mask register operand.
list_wide() {
    objdump -d -C "$1" | awk -F'\t' '
        /file format/ { object = $1; sub(/:.*/, "", object); next }
        /^[0-9a-f]+ <.*>:$/ { function_name = $0; sub(/^[0-9a-f]+ </, "", function_name); sub(/>:$/, "", function_name); next }
        NF >= 3 {
            n = split($2, bytes, " ")
            i = 1
            while (i <= n && bytes[i] ~ /^(67|26|2e|36|3e|64|65)$/) i++
            if (bytes[i] == "62" || $3 ~ /%k[0-7]/) print object "\t" function_name
        }' | sort -u
}

status=0
library_hits=$(list_wide "$library")
if ! grep -q '_avx512\.cpp\.o' <<<"$library_hits"; then
    echo "no AVX-512 instruction found in the wide kernels: is the check still looking at the right code?"
    status=1
fi
outside=$(grep -v '_avx512\.cpp\.o' <<<"$library_hits" || true)
if [[ -n $outside ]]; then
    echo "AVX-512 instructions in baseline objects of $library:"
    echo "$outside"
    status=1
fi
for program in "$@"; do
    merged=$(list_wide "$program" | cut -f2 | grep -iv 'avx512' || true)
    if [[ -n $merged ]]; then
        echo "AVX-512 instructions in functions of $program outside the wide kernels:"
        echo "$merged"
        status=1
    fi
done
exit $status
