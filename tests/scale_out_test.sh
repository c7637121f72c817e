#!/usr/bin/env bash
# Runs the GNU parallel example of docs/scale-out.md as it is written: its
# ```sh blocks in order, on a folder of pictures of which two are damaged in
# the first run and mended before the rerun of the failed files.
# scale_out_test.sh SOURCE_DIR QUILL
set -euo pipefail
source_dir=$1
quill_dir=$(cd "$(dirname "$2")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "scale-out test: $*" >&2; exit 1; }

# The example's blocks, one file each.
awk -v dir="$work" '
    /^```sh$/ { n++; file = dir "/block" n ".sh"; inside = 1; next }
    /^```$/ { inside = 0; next }
    inside { print > file }' "$source_dir/docs/scale-out.md"
[ -f "$work/block3.sh" ] || fail "docs/scale-out.md has fewer than three sh blocks"

# 120 pictures in three folders, two of them damaged.
cd "$work"
for folder in a b c; do
    mkdir -p "photos/$folder"
    for i in $(seq 1 40); do
        case $((i % 3)) in
        0) cp "$source_dir/samples/animation.gif" "photos/$folder/$folder$i.gif" ;;
        *) cp "$source_dir/samples/sample-rle8.bmp" "photos/$folder/$folder$i.bmp" ;;
        esac
    done
done
printf 'BM and nothing more' > photos/b/b7.bmp
printf 'GIF89a and nothing more' > photos/c/c9.gif

export PATH="$quill_dir:$PATH" PARALLEL="--will-cite"
bash -e block1.sh > block1.out 2>&1 || fail "the sharded run failed: $(cat block1.out)"
[ "$(wc -l < report.jsonl)" -eq 120 ] || fail "the merged report has $(wc -l < report.jsonl) lines, not 120"
failed=$(jq -r 'select(.code != 0) | .input' report.jsonl | sort)
[ "$failed" = "$(printf 'photos/b/b7.bmp\nphotos/c/c9.gif')" ] || fail "failed inputs: $failed"
bash -e block2.sh > block2.out || fail "listing the failures failed"
grep -q "photos/b/b7.bmp: " block2.out || fail "the failures are not listed: $(cat block2.out)"

# Mended, then the failed files alone are converted again.
cp "$source_dir/samples/sample-rle8.bmp" photos/b/b7.bmp
cp "$source_dir/samples/animation.gif" photos/c/c9.gif
bash -e block3.sh || fail "the rerun failed"
[ "$(jq -s 'map(select(.code == 0)) | length' rerun.jsonl)" -eq 2 ] || fail "the rerun did not convert both"

# Every input has its output, and no output name was given twice.
converted=$(cat report.jsonl rerun.jsonl | jq -r 'select(.code == 0) | .outputs[0]' | sort)
[ "$(wc -l <<<"$converted")" -eq 120 ] || fail "$(wc -l <<<"$converted") inputs converted, not 120"
[ -z "$(uniq -d <<<"$converted")" ] || fail "an output name was given twice"
for output in $converted; do
    [ -s "$output" ] || fail "missing output $output"
done
[ "$(ls out | wc -l)" -eq 120 ] || fail "out holds $(ls out | wc -l) files, not 120"
echo "scale-out test: 120 files in shards of 50 over 4 workers, 2 failures rerun from the report"
