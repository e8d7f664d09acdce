#!/usr/bin/env bash
# Fails when a source file includes a header from a layer above its own. The layers, from the
# top: the programs (app/, server/, tools/; none includes another), game/, framework/, engine/.
# Inside game/ the libraries stand in the order core (game/*, game/parts/) → lobby → world →
# round → replay → screens (the lobby's panels), so no two of them need each other. Tests and
# benchmarks may include anything; sources never include them.
# Usage: check-layers.sh [repository root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

layer_rank() {
  case $1 in
    engine) echo 0 ;;
    framework) echo 1 ;;
    game) echo 2 ;;
    app | server | tools) echo 3 ;;
    tests | bench) echo 9 ;;
    *) echo -1 ;;
  esac
}

# The rank of a game/ path among the game's libraries.
game_rank() {
  local rest=${1#game/}
  case ${rest%%/*} in
    lobby) echo 1 ;;
    world) echo 2 ;;
    round) echo 3 ;;
    replay) echo 4 ;;
    screens) echo 5 ;;
    *) echo 0 ;;
  esac
}

status=0
while IFS= read -r file; do
  from=${file%%/*}
  from_rank=$(layer_rank "$from")
  while IFS=: read -r line target; do
    to=${target%%/*}
    to_rank=$(layer_rank "$to")
    [[ $to_rank -lt 0 ]] && continue
    problem=
    if [[ $to_rank -gt $from_rank ]]; then
      problem="a layer includes only the layers below it (programs → game → framework → engine)"
    elif [[ $to_rank -eq 3 && $to != "$from" ]]; then
      problem="a program includes no other program's code"
    elif [[ $from == game && $to == game && $(game_rank "$target") -gt $(game_rank "$file") ]]; then
      problem="the game's libraries stand in the order core → lobby → world → round → replay → screens"
    fi
    if [[ -n $problem ]]; then
      echo "$file:$line: includes \"$target\": $problem" >&2
      status=1
    fi
  done < <(
           grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
done < <(find engine framework game app server tools -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) 2>/dev/null | sort)
if [[ $status -eq 0 ]]; then
  echo "check-layers: every include points down"
fi
exit $status
