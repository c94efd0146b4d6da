#!/usr/bin/env bash
# Prints every include that points the wrong way, and fails when there is one.
set -uo pipefail
cd "$1" || exit 2

# forbid PATTERN PATH...
forbid() { grep -rnE "^#include [<\"]($1)" "${@:2}"; }

violations=$(
    forbid 'runtime|channel|monitor|farrowlink' platform
    forbid 'channel|monitor|farrowlink' runtime
    forbid 'monitor|farrowlink' channel
    forbid 'farrowlink' monitor --exclude=function_table.cpp
    forbid 'win|platform|runtime|channel|monitor|farrowlink/session' farrowlink/protocol
    forbid 'standins|tests' .
)
printf '%s' "$violations"
[[ -z $violations ]]
