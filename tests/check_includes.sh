#!/usr/bin/env bash
# The tools stand side by side on the shared libraries: no tool's folder
# includes another tool's, nothing outside the engine reaches past its one
# interface header, and a header of the tools or the shared libraries is
# always named by its folder. Prints each include that breaks this.
set -euo pipefail
cd "$(dirname "$0")/.."
tools=(pdprofile pdplot pdstats python)
named=(pdprofile pdplot pdstats suite writing samples figure profiles plotting statistics python)
bad=0
for dir in "${tools[@]}" python/src suite writing samples figure profiles plotting statistics; do
  [ -d "$dir" ] || continue
  top=${dir%%/*}
  while IFS= read -r hit; do
    file=${hit%%:*}
    header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$hit")
    folder=${header%%/*}
    if [ "$folder" = "$header" ]; then
      # A bare name: the record interface, or a header of the same folder
      # left unnamed.
      if [ "$header" != record_io.h ]; then
        echo "$file: \"$header\" does not name its folder"; bad=1
      fi
      continue
    fi
    for tool in "${tools[@]}"; do
      if [ "$folder" = "$tool" ] && [ "$tool" != "$top" ]; then
        echo "$file: includes \"$header\" of another tool"; bad=1
      fi
    done
    if [ "$folder" = engine ] && [ "$header" != engine/profile_engine.h ]; then
      echo "$file: includes \"$header\", inside the engine"; bad=1
    fi
    case " ${named[*]} engine " in
      *" $folder "*) [ -f "$header" ] || [ "$header" = suite/version.h ] || { echo "$file: \"$header\" is not there"; bad=1; } ;;
    esac
  done < <(grep -Hn '^#include "' "$dir"/*.cpp "$dir"/*.h 2>/dev/null || true)
done
[ "$bad" -eq 0 ] && echo "includes follow the layout"
exit "$bad"
