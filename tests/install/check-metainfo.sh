#!/usr/bin/env bash
# The software-centre description says what the README says: its first paragraph is the README's
# opening paragraph, and each screenshot is a picture of the README shown with the README's caption.
# Usage: check-metainfo.sh SOURCE_DIR
set -euo pipefail

src=$1
metainfo="$src/resources/app.tavilo.Tavilo.metainfo.xml"
readme="$src/README.md"
problems=0
fail() {
  echo "check-metainfo: $*"
  problems=$((problems + 1))
}
squeeze() { tr '\n' ' ' | sed -e 's/  */ /g' -e 's/^ //' -e 's/ $//'; }

# The first <p> of the description, and the README's first paragraph after the title.
described=$(awk '/<p>/{on=1; next} /<\/p>/{if (on) exit} on' "$metainfo" | squeeze)
opening=$(awk 'NR > 1 && /^$/ {if (seen) exit; next} NR > 1 {seen=1; print}' "$readme" | squeeze)
[[ "$described" == "$opening" ]] || fail "the description's first paragraph is not the README's opening"

# Each screenshot: the picture is in docs/screenshots and the README's table shows it with the
# same caption in the row beneath, in the same column.
count=0
while IFS=$'\t' read -r caption image; do
  count=$((count + 1))
  name=${image##*/}
  [[ -f "$src/docs/screenshots/$name" ]] || fail "$name is not in docs/screenshots"
  readme_caption=$(awk -F'|' -v pic="docs/screenshots/$name)" '
    found { gsub(/^ +| +$/, "", $col); print $col; exit }
    { for (i = 2; i < NF; i++) if (index($i, pic)) { col = i; found = 1 } }' "$readme")
  [[ "$readme_caption" == "$caption" ]] || fail "$name: caption '$caption', the README says '$readme_caption'"
done < <(awk '
  /<caption>/ { c = $0; sub(/.*<caption>/, "", c); sub(/<\/caption>.*/, "", c) }
  /<image>/ { i = $0; sub(/.*<image>/, "", i); sub(/<\/image>.*/, "", i); print c "\t" i }' "$metainfo")
[[ $count -gt 0 ]] || fail "no screenshots"

if [[ $problems -gt 0 ]]; then
  echo "check-metainfo: $problems problem(s)"
  exit 1
fi
echo "check-metainfo: description and $count screenshots match the README"
