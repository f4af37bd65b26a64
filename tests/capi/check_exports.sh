#!/usr/bin/env bash
# Compares the dynamic symbol table of libvorn.so with the public header:
# every declared export is there, nothing else is, apart from SQLite's
# interface; the exports declared in the header's C++ section carry decorated
# names, all others plain ones.
set -euo pipefail
lib="$1"
header="$2"

# Declarations start on one line: "VORN_API <type> Name(" or
# "VORN_API extern <type> name;".
split_line=$(grep -n '^} /\* extern "C" \*/' "$header" | cut -d: -f1)
declared() {  # $1: c or cxx
  awk -v cut="$split_line" -v want="$1" '
    /^VORN_API/ {
      section = (NR > cut) ? "cxx" : "c"
      if (section != want) next
      line = $0
      if (index(line, "(")) { sub(/\(.*/, "", line) } else { sub(/;.*/, "", line); sub(/\[.*/, "", line) }
      n = split(line, w, /[ *]+/)
      print w[n]
    }' "$header" | sort -u
}

# AddressSanitizer adds __odr_asan.* markers beside exported data; they are not ours.
dyn=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v -e '^$' -e '^__odr_asan' | sort -u)
plain=$(echo "$dyn" | grep -v '^_Z' | grep -v '^sqlite3' | grep -vx -e _init -e _fini -e _edata -e _end -e __bss_start || true)
# The name ends where its parameter list starts; "(anonymous namespace)::"
# in front of a name is kept, so that such a symbol shows as what it is.
mangled=$(echo "$dyn" | grep '^_Z' | c++filt | sed -E 's/([[:alnum:]_>])\(.*/\1/' | sort -u || true)

fail=0
if ! diff <(declared c) <(echo "$plain" | sed '/^$/d'); then
  echo "plain exports differ from the header (< header only, > library only)"; fail=1
fi
if ! diff <(declared cxx) <(echo "$mangled" | sed '/^$/d'); then
  echo "decorated exports differ from the header (< header only, > library only)"; fail=1
fi
# Here-strings, not pipes: grep -q stops reading at its first match, and under
# pipefail the writer it cuts off would turn a match into a failure.
if grep -qx sqlite3_csv_init <<<"$dyn"; then
  echo "sqlite3_csv_init must not be exported"; fail=1
fi
for s in sqlite3_open_v2 sqlite3_exec sqlite3_libversion; do
  grep -qx "$s" <<<"$dyn" || { echo "SQLite symbol $s is not exported"; fail=1; }
done
exit $fail
