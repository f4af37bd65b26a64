#!/usr/bin/env bash
# Regenerates each catalogue table with the generator committed beside it and
# compares it with the committed table, so that neither can change without
# the other. Two generators write to standard output, the pumping-unit one to
# the path it is given.
set -euo pipefail
dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail=0
compare() {  # $1 committed table, $2 regenerated
  if ! diff -u "$dir/$1" "$2" >"$work/diff"; then
    echo "$1 differs from what its generator writes:"
    head -n 40 "$work/diff"
    fail=1
  fi
}

python3 "$dir/api_tapers_gen.py" >"$work/api_tapers.cpp"
compare api_tapers.cpp "$work/api_tapers.cpp"
python3 "$dir/rod_catalogue_gen.py" >"$work/rod_catalogue_table.cpp"
compare rod_catalogue_table.cpp "$work/rod_catalogue_table.cpp"
python3 "$dir/pumping_unit_table_gen.py" "$work/pumping_unit_table.cpp" >/dev/null
compare pumping_unit_table.cpp "$work/pumping_unit_table.cpp"

# A generator left out of this list would go unchecked.
for gen in "$dir"/*_gen.py; do
  case "$(basename "$gen")" in
    api_tapers_gen.py | rod_catalogue_gen.py | pumping_unit_table_gen.py) ;;
    *) echo "$(basename "$gen") has no table comparison here"; fail=1 ;;
  esac
done
exit $fail
