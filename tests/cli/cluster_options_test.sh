#!/bin/bash
# batch --recursive, --shard, --report jsonl and --keep-time through the program itself,
# and examples/shard-worker.sh run as the schedulers would run it.
#   cluster_options_test.sh CASE PANTOGLYPH_CLI SHARD_WORKER WORK_DIR
set -u
case_name=$1 cli=$2 worker=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

fail() {
    echo "FAIL ($case_name): $*" >&2
    exit 1
}

# Small BMP pictures, each different, at the paths given (bytes: \xNN escapes allowed).
make_bmps() {
    python3 - "$@" <<'EOF'
import os, struct, sys
for seed, arg in enumerate(sys.argv[1:]):
    path = arg.encode('utf-8', 'surrogateescape').decode('unicode_escape').encode('latin-1')
    w, h = 5 + seed % 4, 3 + seed % 3
    rows = b''
    for y in range(h):
        row = b''.join(bytes(((x * 40 + seed * 13) % 256, (y * 60 + seed * 7) % 256, (seed * 29) % 256))
                       for x in range(w))
        rows += row + b'\0' * ((4 - len(row) % 4) % 4)
    os.makedirs(os.path.dirname(path) or b'.', exist_ok=True)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 54 + len(rows), 0, 0, 54)
                + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0) + rows)
EOF
}

case $case_name in
shards)
    # A tree of pictures; one unsharded run against three workers started at once, each
    # given its shard the way its scheduler does, into one output folder.
    paths=()
    for d in "" "2019/" "2019/May/" "2020/" "2020/a b/"; do
        for i in 1 2 3 4 5 6; do paths+=("in/${d}p$i.bmp"); done
    done
    make_bmps "${paths[@]}"
    mkdir all sharded
    "$cli" batch --input in --output all --from BMP --to PNG --recursive --overwrite skip >all.txt 2>/dev/null ||
        fail "the unsharded run failed"
    grep -q "Number of BMP files converted: 30 (of 30 input)" all.txt || fail "unsharded summary: $(tail -1 all.txt)"

    SLURM_ARRAY_TASK_ID=1 SLURM_ARRAY_TASK_MIN=1 SLURM_ARRAY_TASK_COUNT=3 PANTOGLYPH_SHARDS=3 PANTOGLYPH_CLI=$cli \
        PANTOGLYPH_OPTIONS="--jobs 1" "$worker" in sharded BMP PNG >shard1.jsonl 2>shard1.err &
    pids=($!)
    JOB_COMPLETION_INDEX=1 PANTOGLYPH_SHARDS=3 PANTOGLYPH_CLI=$cli PANTOGLYPH_OPTIONS="--jobs 1" \
        "$worker" in sharded BMP PNG >shard2.jsonl 2>shard2.err &
    pids+=($!)
    PANTOGLYPH_SHARDS=3 PANTOGLYPH_CLI=$cli PANTOGLYPH_OPTIONS="--jobs 1" \
        "$worker" in sharded BMP PNG 3 >shard3.jsonl 2>shard3.err &
    pids+=($!)
    for k in 1 2 3; do
        wait "${pids[k - 1]}" || fail "worker $k exited with $?: $(cat shard$k.err)"
    done
    diff -r all sharded >/dev/null || fail "the three shards together differ from the unsharded run: $(diff -rq all sharded)"

    # Every input converted once, by the worker whose shard the documented rule names.
    python3 - <<'EOF' || fail "shard reports"
import json, sys
seen = []
for k in (1, 2, 3):
    lines = [json.loads(l) for l in open(f'shard{k}.jsonl')]
    files = [l for l in lines if l['type'] == 'file']
    summary = lines[-1]
    assert summary['type'] == 'summary' and summary['shard'] == f'{k}/3', summary
    assert summary['converted'] == summary['input'] == len(files), summary
    for f in files:
        assert f['result'] == 'converted', f
        # The manual's rule: 1 + Mix64(FNV-1a-64(output path below the output folder)) mod N.
        h = 14695981039346656037
        for b in f['output'].encode():
            h = ((h ^ b) * 1099511628211) % 2**64
        for shift, factor in ((33, 0xff51afd7ed558ccd), (33, 0xc4ceb9fe1a85ec53)):
            h = ((h ^ (h >> shift)) * factor) % 2**64
        h ^= h >> 33
        assert 1 + h % 3 == k, (f['output'], k)
        seen.append(f['input'])
assert len(seen) == 30 and len(set(seen)) == 30, seen
EOF
    # A worker run again (its machine died after writing) converts nothing new.
    before=$(find sharded -type f -printf '%p %s %T@\n' | sort)
    JOB_COMPLETION_INDEX=1 PANTOGLYPH_SHARDS=3 PANTOGLYPH_CLI=$cli "$worker" in sharded BMP PNG >again.jsonl 2>/dev/null ||
        fail "the worker run again exited with $?"
    grep -q '"result":"converted"' again.jsonl && fail "the worker run again converted a file"
    grep -q '"type":"summary","format":"BMP","converted":0' again.jsonl || fail "again: $(tail -1 again.jsonl)"
    [ "$before" = "$(find sharded -type f -printf '%p %s %T@\n' | sort)" ] || fail "the run again changed the outputs"
    ;;

tree)
    # Odd names, a folder of the output tree that cannot be made (a file stands there), a
    # link to another folder where an output folder must go, a link loop, and the output
    # folder inside the input tree holding an earlier output.
    make_bmps 'in/plain.bmp' 'in/with space/x y.bmp' 'in/-dash/-d.bmp' 'in/\xff\xfe/e\xff.bmp' \
        'in/new\nline.bmp' 'in/blocked/f.bmp' 'in/blocked/deeper/g.bmp' 'in/converted/old.bmp' 'in/linked/h.bmp'
    ln -s .. "in/with space/loop"
    ln -s ../plain.bmp "in/-dash/link.bmp"
    mkdir -p out
    echo "not a folder" >out/blocked
    mkdir elsewhere
    ln -s ../elsewhere out/linked
    "$cli" batch --input in --output out --from BMP --to PNG --recursive --jobs 2 >report.txt 2>err.txt
    status=$?
    [ $status -eq 1 ] || fail "status $status, wanted 1 (three files could not be written)"
    grep -qx "Number of BMP files converted: 7 (of 10 input)" report.txt || fail "summary: $(tail -1 report.txt)"
    [ "$(grep -c '^\*\*\* Write error: Cannot create the output folder blocked/: Not a directory\.$' report.txt)" -eq 2 ] ||
        fail "the blocked folder's files: $(cat report.txt)"
    [ "$(cat out/blocked)" = "not a folder" ] || fail "the file in the way was changed"
    grep -qx '\*\*\* Write error: Cannot create the output folder linked/: Not a directory\.' report.txt ||
        fail "the link in the output tree: $(cat report.txt)"
    [ -z "$(ls elsewhere)" ] || fail "an output went through the link in the output tree"
    grep -q "loop" report.txt && fail "the link to a folder was followed"
    grep -qx 'new\\x0Aline.bmp -> new\\x0Aline.png \[OK\]' report.txt || fail "the new line in a name: $(cat report.txt)"
    grep -qx -- '-dash/-d.bmp -> -dash/-d.png \[OK\]' report.txt || fail "the leading dash"
    python3 - <<'EOF' || fail "outputs of the tree"
import os
for p in [b'out/plain.png', b'out/with space/x y.png', b'out/-dash/-d.png', b'out/-dash/link.png',
          b'out/\xff\xfe/e\xff.png', b'out/new\nline.png']:
    assert os.path.isfile(p), p
assert not os.path.exists(b'out/with space/loop'), 'loop followed'
EOF
    # The output folder inside the tree: its files (from an earlier run too) are no inputs.
    "$cli" batch --input in --output in/converted --from BMP --to PNG --recursive >inside.txt 2>/dev/null
    grep -q "converted/" inside.txt && fail "the output folder inside the tree was walked: $(cat inside.txt)"
    grep -qx "Number of BMP files converted: 9 (of 9 input)" inside.txt || fail "inside: $(tail -1 inside.txt)"
    "$cli" batch --input in --output in/converted --from BMP --to PNG --recursive >inside2.txt 2>/dev/null
    grep -qx "Number of BMP files converted: 0 (of 9 input)" inside2.txt || fail "inside, run again: $(tail -1 inside2.txt)"
    ;;

jsonl)
    make_bmps 'in/a.bmp' 'in/sub/q"uo\\te.bmp' 'in/\xff/n\xfe.bmp' 'in/tab\there.bmp' 'in/sub/\xc3\xa9t\xc3\xa9.bmp'
    head -c 70 /dev/urandom >in/sub/bad.bmp
    mkdir out
    "$cli" batch --input in --output out --from BMP --to JPG --recursive --report jsonl >report.jsonl 2>err.txt
    [ $? -eq 1 ] || fail "status, wanted 1 for the bad file"
    python3 - <<'EOF' || fail "the JSON lines"
import base64, json, os
raw = open('report.jsonl', 'rb').read()
raw.decode('ascii')
lines = [json.loads(l) for l in raw.splitlines()]
files = [l for l in lines if l['type'] == 'file']
assert len(files) == 6 and lines[-1]['type'] == 'summary' and len(lines) == 7, lines
by_input = {f['input']: f for f in files}
bad = by_input['sub/bad.bmp']
assert bad['result'] == 'failed' and bad['side'] == 'read' and bad['message'] and bad['output_bytes'] is None, bad
odd = [f for f in files if 'input_base64' in f]
assert len(odd) == 1 and base64.b64decode(odd[0]['input_base64']) == b'\xff/n\xfe.bmp', odd
assert base64.b64decode(odd[0]['output_base64']) == b'\xff/n\xfe.jpg', odd
for f in files:
    if f['result'] == 'converted':
        out = base64.b64decode(f['output_base64']) if 'output_base64' in f else f['output'].encode()
        assert os.path.getsize(b'out/' + out) == f['output_bytes'], f
        assert f['side'] is None and f['message'] == '' and f['milliseconds'] >= 0, f
assert 'sub/q"uo\\te.bmp' in by_input and 'tab\there.bmp' in by_input and 'sub/\u00e9t\u00e9.bmp' in by_input
s = lines[-1]
assert (s['converted'], s['input'], s['all_converted'], s['shard']) == (5, 6, False, None), s
EOF
    if command -v jq >/dev/null; then
        [ "$(jq -r 'select(.type=="file") | .result' report.jsonl | sort | uniq -c | tr -s ' ')" = " 5 converted
 1 failed" ] || fail "jq reads the report differently"
    fi
    ;;

jobs)
    # A tree with a file that cannot be read and a folder that cannot be made: four jobs
    # report the same lines in the same order as one, with the same status and outputs.
    paths=()
    for d in "" "a/" "a/b/" "c/" "c/blocked/" "d e/"; do
        for i in 1 2 3 4 5; do paths+=("in/${d}p$i.bmp"); done
    done
    make_bmps "${paths[@]}"
    head -c 70 /dev/urandom >in/a/bad.bmp
    for jobs in 1 4; do
        mkdir -p "out$jobs/c" "json$jobs"
        echo "not a folder" >"out$jobs/c/blocked"
        "$cli" batch --input in --output "out$jobs" --from BMP --to PNG --recursive --jobs $jobs >"text$jobs.txt" 2>/dev/null
        echo $? >"status$jobs"
        "$cli" batch --input in --output "json$jobs" --from BMP --to JPG --recursive --jobs $jobs \
            --report jsonl >"json$jobs.jsonl" 2>/dev/null
    done
    [ "$(cat status1)" = 1 ] && [ "$(cat status4)" = 1 ] || fail "statuses $(cat status1) and $(cat status4), wanted 1"
    grep -qx "Number of BMP files converted: 25 (of 31 input)" text1.txt || fail "summary: $(tail -1 text1.txt)"
    diff <(sed 's/out1/OUT/g' text1.txt) <(sed 's/out4/OUT/g' text4.txt) >text.diff || fail "the text reports differ: $(cat text.diff)"
    diff -r out1 out4 >/dev/null || fail "the outputs differ"
    python3 - <<'EOF2' || fail "the JSON reports differ"
import json
def lines(name):
    out = []
    for line in open(name):
        entry = json.loads(line)
        entry.pop('milliseconds', None)
        entry.pop('jobs', None)
        out.append(entry)
    return out
one, four = lines('json1.jsonl'), lines('json4.jsonl')
assert one == four, (one, four)
assert sum(l['type'] == 'file' for l in one) == 31, one
EOF2
    ;;

keep-time)
    make_bmps in/a.bmp in/sub/b.bmp
    touch -d '2001-02-03 04:05:06.123456789' in/a.bmp
    touch -d '1999-12-31 23:59:58.5' in/sub/b.bmp
    mkdir kept plain
    "$cli" batch --input in --output kept --from BMP --to PNG --recursive --keep-time >/dev/null 2>&1 || fail "--keep-time run"
    "$cli" batch --input in --output plain --from BMP --to PNG --recursive >/dev/null 2>&1 || fail "plain run"
    [ "$(stat -c %y kept/a.png)" = "$(stat -c %y in/a.bmp)" ] || fail "a.png: $(stat -c %y kept/a.png)"
    [ "$(stat -c %y kept/sub/b.png)" = "$(stat -c %y in/sub/b.bmp)" ] || fail "sub/b.png: $(stat -c %y kept/sub/b.png)"
    [ "$(stat -c %Y plain/a.png)" -gt "$(stat -c %Y in/a.bmp)" ] || fail "without --keep-time the output took the input's time"
    ;;

shard-option)
    make_bmps in/a.bmp
    mkdir out
    for value in 0/3 4/3 1/0 0/0 " 1/3" "1/3 " +1/3 1/+3 -1/3 1/3x 1 / 1/ /3 "" 1//3 2/3/4 99999999/99999999; do
        "$cli" batch --input in --output out --from BMP --to PNG --shard "$value" >out.txt 2>err.txt
        status=$?
        [ $status -eq 2 ] || fail "--shard '$value' gave status $status"
        grep -q -- "--shard must be K/N with 1 <= K <= N" err.txt || fail "--shard '$value': $(cat err.txt)"
        [ -s out.txt ] && fail "--shard '$value' wrote a report"
    done
    [ -z "$(ls out)" ] || fail "a refused --shard converted"
    # Shard 3/3 and 1/1 are fine; a shard without files of a folder that has some ends well.
    for value in 1/1 3/3 2/2; do
        "$cli" batch --input in --output out --from BMP --to PNG --shard "$value" --overwrite yes >out.txt 2>/dev/null ||
            fail "--shard $value: status $?"
        grep -q "input in this shard)$" out.txt || fail "--shard $value summary: $(cat out.txt)"
    done
    ;;
same-output)
    # a.png and a.PNG both give a.bmp: unsharded the second is refused; sharded over any
    # count they meet in one shard, where it is refused the same way, whatever the policy.
    make_bmps in/x.bmp
    for i in 1 2 3 4 5 6; do
        "$cli" batch --input in --output in --from BMP --to PNG --overwrite yes >/dev/null 2>&1
        mv in/x.png "in/a$i.png" && cp "in/a$i.png" "in/a$i.PNG"
        printf 'different' >>"in/a$i.PNG"
    done
    rm in/x.bmp
    for count in 2 3 5; do
        rm -rf out && mkdir out
        : >reports.jsonl
        for k in $(seq "$count"); do
            "$cli" batch --input in --output out --from PNG --to BMP --shard "$k/$count" --overwrite yes \
                --report jsonl --jobs 1 >>reports.jsonl 2>/dev/null
        done
        python3 - "$count" <<'EOF2' || fail "shards over $count: $(cat reports.jsonl)"
import json, sys
files = [json.loads(l) for l in open('reports.jsonl')]
files = [f for f in files if f['type'] == 'file']
assert len(files) == 12, files
for i in range(1, 7):
    pair = [f for f in files if f['output'] == f'a{i}.bmp']
    assert sorted(f['result'] for f in pair) == ['converted', 'skipped'], pair
    assert any('an output of this run' in f['message'] for f in pair), pair
EOF2
    done
    ;;

kept)
    # A run again under --overwrite skip that finds every output made is a complete set:
    # status 0, the kept files counted in the text and the JSON summaries.
    make_bmps in/a.bmp in/b.bmp in/sub/c.bmp
    mkdir out
    "$cli" batch --input in --output out --from BMP --to PNG --recursive --overwrite skip >first.txt 2>/dev/null ||
        fail "first run: status $?"
    rm out/b.png
    "$cli" batch --input in --output out --from BMP --to PNG --recursive --overwrite skip >again.txt 2>again.err
    status=$?
    [ $status -eq 0 ] || fail "run again: status $status, wanted 0: $(cat again.txt again.err)"
    grep -qx "Number of BMP files converted: 1 (of 3 input)" again.txt || fail "again: $(cat again.txt)"
    grep -qx "Number of existing outputs kept: 2" again.txt || fail "kept count: $(cat again.txt)"
    "$cli" batch --input in --output out --from BMP --to PNG --recursive --overwrite skip --report jsonl \
        >again.jsonl 2>/dev/null || fail "jsonl run again: status $?"
    python3 - <<'EOF2' || fail "jsonl kept: $(cat again.jsonl)"
import json
lines = [json.loads(l) for l in open('again.jsonl')]
assert [l['result'] for l in lines if l['type'] == 'file'] == ['kept'] * 3, lines
s = lines[-1]
assert (s['converted'], s['kept'], s['input'], s['complete'], s['all_converted']) == (0, 3, 3, True, False), s
EOF2
    # A failed file still fails the set.
    head -c 70 /dev/urandom >in/bad.bmp
    "$cli" batch --input in --output out --from BMP --to PNG --recursive --overwrite skip >bad.txt 2>/dev/null
    [ $? -eq 1 ] || fail "a failed file among kept ones must give status 1"
    # An empty input folder (a volume not mounted) is no success.
    mkdir empty
    "$cli" batch --input empty --output out --from BMP --to PNG --overwrite skip >empty.txt 2>/dev/null
    [ $? -eq 1 ] || fail "an empty input folder must give status 1"
    ;;

last-value)
    # A repeated option takes its last value: a wrapper's default, then the user's own.
    make_bmps in/a.bmp
    mkdir out
    "$cli" batch --input in --output out --from BMP --to JPG --to PNG --jobs 4 --jobs 1 --report jsonl \
        --quality 50 --quality 90 >r.jsonl 2>err.txt || fail "status $?: $(cat err.txt)"
    [ -f out/a.png ] && [ ! -e out/a.jpg ] || fail "--to took not its last value: $(ls out)"
    grep -q '"jobs":1,' r.jsonl || fail "--jobs took not its last value: $(tail -1 r.jsonl)"
    "$cli" batch --input in --output out --from BMP --to PNG --overwrite yes --overwrite skip >again.txt 2>/dev/null ||
        fail "--overwrite yes then skip: status $?"
    grep -qx "Number of existing outputs kept: 1" again.txt || fail "--overwrite took not its last value"
    ;;

jobs-default)
    # Without --jobs, one conversion per processor the process may use.
    make_bmps in/a.bmp
    mkdir out
    taskset -c 0 "$cli" batch --input in --output out --from BMP --to PNG --report jsonl >one.jsonl 2>/dev/null ||
        fail "taskset -c 0: status $?"
    grep -q '"jobs":1,' one.jsonl || fail "one processor: $(tail -1 one.jsonl)"
    if [ "$(nproc --all)" -ge 2 ]; then
        taskset -c 0,1 "$cli" batch --input in --output out --from BMP --to PNG --overwrite yes --report jsonl \
            >two.jsonl 2>/dev/null || fail "taskset -c 0,1: status $?"
        grep -q '"jobs":2,' two.jsonl || fail "two processors: $(tail -1 two.jsonl)"
    fi
    ;;
files-from)
    # The listed files only, by their paths below --input: "./" and doubled separators
    # dropped, a repeat taken once, a file of another format left out, a missing one
    # reported and counted; no walk of the tree.
    make_bmps in/a.bmp in/sub/b.bmp in/sub/c.bmp in/other/d.bmp 'in/new\nline.bmp'
    printf 'x' >in/notes.txt
    mkdir out walk1 walk2 walk3 list1 list2 list3 traced
    printf './a.bmp\nsub//b.bmp\r\nmissing.bmp\nnotes.txt\na.bmp\n\n' >list.txt
    "$cli" batch --input in --output out --from BMP --to PNG --files-from list.txt --report jsonl >r.jsonl 2>err.txt
    [ $? -eq 1 ] || fail "status, wanted 1 for the missing file: $(cat err.txt)"
    python3 - <<'EOF2' || fail "the listed run: $(cat r.jsonl)"
import json, os
lines = [json.loads(l) for l in open('r.jsonl')]
files = {l['input']: l for l in lines if l['type'] == 'file'}
assert list(files) == ['a.bmp', 'sub/b.bmp', 'missing.bmp'], list(files)
assert files['a.bmp']['result'] == files['sub/b.bmp']['result'] == 'converted', files
m = files['missing.bmp']
assert m['result'] == 'failed' and m['side'] == 'read' and 'not found' in m['message'], m
s = lines[-1]
assert (s['converted'], s['input'], s['complete']) == (2, 3, False), s
assert sorted(os.listdir('out')) == ['a.png', 'sub'] and os.listdir('out/sub') == ['b.png'], os.listdir('out')
EOF2
    # NUL-separated from standard input: a name with a line end in it.
    printf 'new\nline.bmp\0other/d.bmp\0' |
        "$cli" batch --input in --output out --from BMP --to PNG --files-from - --null >nul.txt 2>/dev/null ||
        fail "--null from standard input: status $?: $(cat nul.txt)"
    [ -f 'out/new
line.png' ] && [ -f out/other/d.png ] || fail "--null: $(cat nul.txt)"
    # Entries that lead out of the input folder are refused before anything is converted.
    for entry in /etc/passwd ../in/a.bmp sub/../../x.bmp; do
        printf '%s\n' "$entry" >bad.txt
        "$cli" batch --input in --output refused --from BMP --to PNG --files-from bad.txt >/dev/null 2>bad.err
        [ $? -eq 2 ] || fail "'$entry' was not refused"
        grep -q -- "--files-from: line 1" bad.err || fail "'$entry': $(cat bad.err)"
    done
    [ ! -e refused ] || fail "a refused list converted"
    "$cli" batch --input in --output out --from BMP --to PNG --null >/dev/null 2>&1
    [ $? -eq 2 ] || fail "--null without --files-from"
    "$cli" batch --input in --output out --from BMP --to PNG --files-from no-such-list >/dev/null 2>&1
    [ $? -eq 2 ] || fail "a missing list"
    # Sharded by the same rule as a walk: each shard of the list holds the files of the
    # same shard of the tree.
    (cd in && find . -name '*.bmp' -print0) >all.list
    for k in 1 2 3; do
        "$cli" batch --input in --output "walk$k" --from BMP --to PNG --recursive --shard "$k/3" --report jsonl \
            >"walk$k.jsonl" 2>/dev/null
        "$cli" batch --input in --output "list$k" --from BMP --to PNG --files-from all.list --null --shard "$k/3" \
            --report jsonl >"list$k.jsonl" 2>/dev/null
        diff <(grep -o '"input":"[^"]*"' "walk$k.jsonl" | sort) <(grep -o '"input":"[^"]*"' "list$k.jsonl" | sort) >/dev/null ||
            fail "shard $k of the list differs from shard $k of the walk"
    done
    if command -v strace >/dev/null; then
        # No folder of the tree is read: the only paths below the input folder that the
        # run touches are the listed file's.
        strace -f -o trace.txt "$cli" batch --input in --output traced --from BMP --to PNG \
            --files-from <(echo sub/c.bmp) >/dev/null 2>&1 || fail "traced run"
        grep -o '"[^"]*/files-from/in/[^"]*"' trace.txt | grep -v -e '/in/"$' -e '/in/sub/c.bmp"$' >walked.txt
        [ ! -s walked.txt ] || fail "the run looked at more of the tree: $(sort -u walked.txt | head -5)"
    fi
    ;;

summarize)
    # The reports of a sharded run and its retries folded into one verdict.
    make_bmps in/a.bmp in/b.bmp in/c.bmp in/d.bmp in/e.bmp in/f.bmp
    head -c 70 /dev/urandom >in/bad.bmp
    mkdir out
    for k in 1 2 3; do
        "$cli" batch --input in --output out --from BMP --to PNG --shard "$k/3" --report jsonl >"r$k.jsonl" 2>/dev/null
    done
    bad_shard=$(grep -l '"input":"bad.bmp"' r1.jsonl r2.jsonl r3.jsonl)
    "$cli" summarize r1.jsonl r2.jsonl r3.jsonl >v1.txt
    [ $? -eq 1 ] || fail "a failed file: status, wanted 1: $(cat v1.txt)"
    grep -qx "Files converted: 6" v1.txt && grep -qx "Files failed: 1" v1.txt && grep -q "^  bad.bmp: " v1.txt &&
        grep -qx "Shards reported: 3 of 3" v1.txt && grep -qx "The set is not complete." v1.txt || fail "$(cat v1.txt)"
    # Only two reports: a shard is missing.
    "$cli" summarize r1.jsonl r3.jsonl >v2.txt
    [ $? -eq 1 ] && grep -qx "Shards missing: 2" v2.txt || fail "missing shard: $(cat v2.txt)"
    # The bad file mended and its shard run again (later): the last attempt wins.
    cp in/a.bmp in/bad.bmp
    sleep 0.02
    k=${bad_shard#r}; k=${k%.jsonl}
    "$cli" batch --input in --output out --from BMP --to PNG --shard "$k/3" --report jsonl >retry.jsonl 2>/dev/null ||
        fail "retry: status $?"
    touch -d '2001-01-01' r1.jsonl r2.jsonl r3.jsonl
    # Given in any order; read oldest first. Other lines (a log's messages) are left out.
    (echo "pantoglyph-cli: All files converted."; cat retry.jsonl) >retry.log
    "$cli" summarize retry.log r3.jsonl r2.jsonl r1.jsonl >v3.txt || fail "after the retry: status $?: $(cat v3.txt)"
    grep -qx "Files converted: 7" v3.txt && grep -qx "Files failed: 0" v3.txt && grep -qx "The set is complete." v3.txt &&
        grep -qx "Lines that are no report record, left out: 1" v3.txt || fail "after the retry: $(cat v3.txt)"
    # From standard input, as kubectl logs give them.
    cat r1.jsonl r2.jsonl r3.jsonl retry.log | "$cli" summarize - >v4.txt || fail "standard input: $(cat v4.txt)"
    # Runs of different shard counts do not make one set; a report that is not there is
    # a usage error.
    "$cli" batch --input in --output out --from BMP --to PNG --shard 1/2 --report jsonl >other.jsonl 2>/dev/null
    "$cli" summarize r1.jsonl r2.jsonl r3.jsonl retry.jsonl other.jsonl >v5.txt
    [ $? -eq 1 ] && grep -q "different shard counts (2, 3)" v5.txt || fail "different counts: $(cat v5.txt)"
    # A summary claiming a shard count no run can have is no summary.
    echo '{"type":"summary","format":"BMP","converted":0,"input":0,"shard":"1/2000000000","complete":true}' >huge.jsonl
    "$cli" summarize r1.jsonl r2.jsonl r3.jsonl retry.jsonl huge.jsonl >v6.txt ||
        fail "a summary of an impossible shard count: $(cat v6.txt)"
    grep -qx "Lines that are no report record, left out: 1" v6.txt || fail "huge: $(cat v6.txt)"
    "$cli" summarize no-such.jsonl >/dev/null 2>&1
    [ $? -eq 2 ] || fail "a missing report"
    "$cli" summarize >/dev/null 2>&1
    [ $? -eq 2 ] || fail "no report"
    ;;
*)
    fail "no such case"
    ;;
esac
echo "PASS ($case_name)"
