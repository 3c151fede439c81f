#!/bin/bash
# The recipes of examples/ run as their headers say, for real:
#   slurm     a one-node Slurm cluster (Debian's slurm-wlm and munge) started here, with its
#             own slurm.conf, key and spool folders in a temporary folder; the array job
#             submitted as documented, the union of its shards against one unsharded run,
#             then one index submitted again after its outputs were removed
#   parallel  the GNU parallel line of examples/gnu-parallel.sh and of the README
#   pid1      the worker as the first process of a PID namespace (a container's PID 1):
#             SIGTERM, SIGHUP and SIGINT reach the program, its report is streamed
#   worker    the worker's own checks: an empty input fails, a missing output is made
#   cluster_examples_test.sh CASE SOURCE_DIR PANTOGLYPH_CLI WORK_DIR
# Exit status 77 (skipped) where the case cannot run, with the reason on standard output.
set -u
case_name=$1 source=$2 cli=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
cli_dir=$(dirname "$cli")

fail() {
    echo "FAIL ($case_name): $*" >&2
    exit 1
}
skip() {
    echo "SKIPPED ($case_name): $*"
    exit 77
}
step() { echo "[$(date +%T)] $*"; }

# A tree of small JPG photos (made as BMPs, converted by the program), names with blanks,
# folders at three depths.
make_tree() {
    python3 - "$1" <<'EOF'
import os, struct, sys
root = sys.argv[1]
names = []
for d in ['', '2019/', '2019/May/', '2020/', '2020/a b/', 'z/']:
    for i in range(1, 5):
        names.append(f'{d}p {i}.bmp' if d == '2020/a b/' else f'{d}p{i}.bmp')
for seed, name in enumerate(names):
    w, h = 40 + seed % 7, 30 + seed % 5
    rows = b''
    for y in range(h):
        row = b''.join(bytes(((x * 9 + seed * 13) % 256, (y * 11 + seed * 7) % 256, (seed * 29 + x * y) % 256))
                       for x in range(w))
        rows += row + b'\0' * ((4 - len(row) % 4) % 4)
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 54 + len(rows), 0, 0, 54)
                + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0) + rows)
EOF
    mkdir -p "$2"
    "$cli" batch --input "$1" --output "$2" --from BMP --to JPG --recursive >/dev/null 2>&1 || fail "making the JPG tree"
}

# Checks the JSON-lines reports of one sharded run: each a summary of its own shard of N,
# complete, the files of all of them the whole tree once.
check_reports() {
    python3 - "$@" <<'EOF'
import json, sys
count, files = int(sys.argv[1]), sys.argv[2:]
seen = []
for shard, name in enumerate(files, 1):
    lines = [json.loads(l) for l in open(name)]
    summary = lines[-1]
    assert summary['type'] == 'summary' and summary['shard'] == f'{shard}/{count}', (name, summary)
    assert summary['complete'] and summary['converted'] == summary['input'], (name, summary)
    assert all(l['result'] == 'converted' for l in lines[:-1]), (name, lines)
    seen += [l['input'] for l in lines[:-1]]
assert len(seen) == len(set(seen)) == 24, seen
EOF
}

case $case_name in
slurm)
    [ "$(id -u)" = 0 ] || skip "a one-node Slurm needs root (its daemons run as root here); run the suite as root, as CI does"
    # shellcheck source=one_node_slurm.sh
    source "$here/one_node_slurm.sh"
    start_one_node_slurm || fail "$slurm_failure"
    trap stop_one_node_slurm EXIT
    step "one-node Slurm up: $(sinfo -h -o '%P %D %T %c' | head -1) ($(slurmd -V))"

    make_tree bmps in
    mkdir all
    "$cli" batch --input in --output all --from JPG --to PNG --recursive >all.txt 2>/dev/null || fail "the unsharded run"
    # Submitted as the header says, from the folder that holds examples/, with pantoglyph-cli
    # on the PATH; the output folder does not exist yet.
    mkdir submit
    cp -r "$source/examples" submit/
    cd submit || exit 1
    export PATH=$cli_dir:$PATH
    wait_for_job() { wait_for_slurm_job "$1" || fail "job $1 did not end: $(squeue)"; }
    tasks_ok() {
        scontrol -o show job "$1" >"job$1.txt" || fail "scontrol show job $1"
        ! grep -v 'JobState=COMPLETED .*ExitCode=0:0' "job$1.txt" | grep -q . ||
            fail "a task of job $1 did not complete: $(grep -o 'ArrayTaskId=[^ ]*\|JobState=[^ ]*\|ExitCode=[^ ]*' "job$1.txt" | paste - - -)"
    }
    start=$(date +%s.%N)
    submitted=$(sbatch examples/slurm-array.sh "$work/in" "$work/out") || fail "sbatch: $submitted"
    job=${submitted##* }
    step "$submitted"
    wait_for_job "$job"
    step "array job $job ended after $(python3 -c "import time; print(round(time.time() - $start, 1))") s"
    tasks_ok "$job"
    [ "$(grep -c . "job$job.txt")" = 8 ] || fail "the array did not run 8 tasks: $(cat "job$job.txt")"
    reports=()
    for k in $(seq 8); do reports+=("pantoglyph-${job}_$k.jsonl"); done
    for k in $(seq 8); do
        ! grep -qv '^pantoglyph-cli: All files converted\. ' "pantoglyph-${job}_$k.err" ||
            fail "task $k wrote messages: $(cat "pantoglyph-${job}_$k.err")"
    done
    check_reports 8 "${reports[@]}" || fail "the reports of the array"
    diff -r "$work/all" "$work/out" >/dev/null || fail "the shards together differ from the unsharded run: $(diff -rq "$work/all" "$work/out")"
    for k in $(seq 8); do
        step "task $k: $(tail -n 1 "pantoglyph-${job}_$k.jsonl" | python3 -c 'import json,sys; s=json.load(sys.stdin); print(s["converted"], "converted of", s["input"])')"
    done

    # Shard 5's outputs are lost; it is submitted again alone, the documented way.
    python3 - "pantoglyph-${job}_5.jsonl" "$work/out" >removed.txt <<'EOF' || fail "removing shard 5's outputs"
import json, os, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
for l in lines[:-1]:
    os.remove(os.path.join(sys.argv[2], l['output']))
    print(l['output'])
EOF
    [ -s removed.txt ] || fail "shard 5 had no files to remove"
    before=$(cd "$work/out" && find . -type f -printf '%p %s %T@\n' | sort)
    submitted=$(sbatch --array=5 examples/slurm-array.sh "$work/in" "$work/out") || fail "sbatch --array=5: $submitted"
    retry=${submitted##* }
    step "retry: $submitted"
    wait_for_job "$retry"
    tasks_ok "$retry"
    python3 - "pantoglyph-${retry}_5.jsonl" removed.txt <<'EOF' || fail "the retry of shard 5: $(cat "pantoglyph-${retry}_5.jsonl")"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
removed = open(sys.argv[2]).read().split('\n')[:-1]
summary = lines[-1]
assert summary['type'] == 'summary' and summary['shard'] == '5/8' and summary['complete'], summary
assert [l['output'] for l in lines[:-1]] == removed, (lines, removed)
assert all(l['result'] == 'converted' for l in lines[:-1]), lines
EOF
    diff -r "$work/all" "$work/out" >/dev/null || fail "after the retry the outputs differ from the unsharded run"
    after=$(cd "$work/out" && find . -type f -printf '%p %s %T@\n' | sort)
    [ "$(comm -3 <(echo "$before") <(echo "$after") | grep -vc -F -f <(sed 's|^|./|' removed.txt))" = 0 ] ||
        fail "the retry touched outputs of other shards"
    step "retry of shard 5: $(grep -c . removed.txt) files converted again, nothing else touched"
    # The documented verdict over the array's reports and the retry's.
    "$cli" summarize pantoglyph-*.jsonl >summary.txt || fail "summarize: status $?: $(cat summary.txt)"
    grep -qx "Files converted: 24" summary.txt && grep -qx "Shards reported: 8 of 8" summary.txt ||
        fail "summarize: $(cat summary.txt)"
    step "summarize: $(tr '\n' ' ' <summary.txt)"
    ;;

parallel)
    command -v parallel >/dev/null || fail "GNU parallel is missing: bash scripts/install-deps.sh --tests installs it"
    make_tree bmps in
    mkdir all
    "$cli" batch --input in --output all --from JPG --to PNG --recursive >/dev/null 2>&1 || fail "the unsharded run"
    export PATH=$cli_dir:$PATH
    mkdir script readme
    cp -r "$source/examples" script/
    (cd script && bash examples/gnu-parallel.sh "$work/in" "$work/out") >script.out 2>&1 ||
        fail "examples/gnu-parallel.sh: status $?: $(cat script.out)"
    check_reports 8 script/reports/{1..8}.jsonl || fail "the reports of gnu-parallel.sh"
    diff -r all out >/dev/null || fail "the shards of gnu-parallel.sh differ from the unsharded run"
    # The README's line, as written, with the two folders put in.
    line=$(grep -m 1 '^ *PANTOGLYPH_SHARDS=8 parallel ' "$source/README.md") || fail "no GNU parallel line in the README"
    grep -qF -- "$(echo "$line" | sed 's/^ *//')" "$source/examples/gnu-parallel.sh" ||
        fail "the README's line is not the one gnu-parallel.sh documents: $line"
    cp -r "$source/examples" readme/
    line=${line//\/archive\/photos/$work/in}
    line=${line//\/archive\/png/$work/readme-out}
    (cd readme && eval "$line") >readme.out 2>&1 || fail "the README's line: status $?: $(cat readme.out)"
    check_reports 8 readme/reports/{1..8}.jsonl || fail "the reports of the README's line"
    diff -r all readme-out >/dev/null || fail "the shards of the README's line differ from the unsharded run"
    ;;

pid1)
    [ "$(id -u)" = 0 ] || skip "unshare --pid needs root; run the suite as root, as CI does"
    # Pictures large enough that a signal finds a conversion in hand.
    python3 - <<'EOF'
import os, struct
os.makedirs('in', exist_ok=True)
w, h = 900, 700
for n in range(12):
    row = bytes((x * 7 + n * 31 + (x * x) % 251) % 256 for x in range(w * 3))
    rows = b''.join(row[y % 97:] + row[:y % 97] for y in range(h))
    with open(f'in/p{n:02}.bmp', 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 54 + len(rows), 0, 0, 54)
                + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0) + rows)
EOF
    for signal in TERM HUP INT; do
        out=out-$signal
        PANTOGLYPH_SHARDS=1 PANTOGLYPH_CLI=$cli PANTOGLYPH_OPTIONS="--jobs 1" \
            unshare --pid --fork "$source/examples/shard-worker.sh" in "$out" BMP AVIF 1 \
            >"$signal.jsonl" 2>"$signal.err" &
        outer=$!
        first=
        for _ in $(seq 600); do
            first=$(pgrep -P "$outer")
            [ -n "$first" ] && grep -q '"type":"file"' "$signal.jsonl" && break
            sleep 0.1
        done
        grep -q '"type":"file"' "$signal.jsonl" ||
            fail "$signal: no report line streamed while the worker runs: $(cat "$signal.err")"
        [ "$(grep -o '^NSpid:.*' "/proc/$first/status" | awk '{print $NF}')" = 1 ] ||
            fail "the worker is not the namespace's first process"
        kill -"$signal" "$first"
        wait "$outer"
        status=$?
        case $signal in
        TERM) wanted=143 said="Quitting at once (SIGTERM)" ;;
        HUP) wanted=129 said="Quitting at once (SIGHUP)" ;;
        INT) wanted=1 said="Stopping after the files in hand" ;;
        esac
        [ $status -eq $wanted ] || fail "$signal: status $status, wanted $wanted: $(cat "$signal.err")"
        grep -q "$said" "$signal.err" || fail "$signal: the program did not say '$said': $(cat "$signal.err")"
        # Nothing unfinished stays, and every output is one the report names as converted.
        python3 - "$signal.jsonl" "$out" "$signal" <<'EOF' || fail "$signal: report and outputs"
import json, os, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
converted = sorted(l['output'] for l in lines if l['type'] == 'file' and l['result'] == 'converted')
assert converted, lines
assert sorted(os.listdir(sys.argv[2])) == converted, (os.listdir(sys.argv[2]), converted)
if sys.argv[3] == 'INT':
    assert lines[-1]['type'] == 'summary' and lines[-1]['stopped'] and not lines[-1]['complete'], lines[-1]
    assert len(converted) < 12, converted
EOF
        step "$signal: status $status after $(grep -c '"type":"file"' "$signal.jsonl") report lines; $(tail -n 1 "$signal.err")"
    done
    ;;

worker)
    make_tree bmps in
    mkdir empty
    # An empty (or unmounted) input volume fails the task.
    PANTOGLYPH_SHARDS=2 PANTOGLYPH_CLI=$cli "$source/examples/shard-worker.sh" empty out JPG PNG 1 >empty.jsonl 2>empty.err
    status=$?
    [ $status -ne 0 ] || fail "an empty input folder gave status 0"
    PANTOGLYPH_SHARDS=2 PANTOGLYPH_CLI=$cli "$source/examples/shard-worker.sh" missing out JPG PNG 1 >/dev/null 2>missing.err
    [ $? -eq 2 ] || fail "a missing input folder: status, wanted 2"
    # Indexes outside 1..N and a missing N are refused before anything runs.
    for setting in "SLURM_ARRAY_TASK_ID=0 PANTOGLYPH_SHARDS=8" "SLURM_ARRAY_TASK_ID=9 PANTOGLYPH_SHARDS=8" \
        "SLURM_ARRAY_TASK_ID=3" "JOB_COMPLETION_INDEX=8 PANTOGLYPH_SHARDS=8"; do
        env $setting PANTOGLYPH_CLI=$cli "$source/examples/shard-worker.sh" in refused JPG PNG >/dev/null 2>bad.err
        [ $? -eq 2 ] || fail "$setting: status, wanted 2"
    done
    [ ! -e refused ] || fail "a refused worker made the output folder"
    # A fresh output volume: the folder is made. Kubernetes' index 0 is shard 1.
    JOB_COMPLETION_INDEX=0 PANTOGLYPH_SHARDS=1 PANTOGLYPH_CLI=$cli PANTOGLYPH_OPTIONS="--jobs 2" \
        "$source/examples/shard-worker.sh" in new/out JPG PNG >one.jsonl 2>one.err || fail "status $?: $(cat one.err)"
    tail -n 1 one.jsonl | grep -q '"shard":"1/1".*"complete":true' || fail "$(tail -n 1 one.jsonl)"
    # Run again: everything kept, a complete set.
    JOB_COMPLETION_INDEX=0 PANTOGLYPH_SHARDS=1 PANTOGLYPH_CLI=$cli "$source/examples/shard-worker.sh" in new/out JPG PNG \
        >again.jsonl 2>/dev/null || fail "run again: status $?"
    tail -n 1 again.jsonl | grep -q '"converted":0,"kept":24,' || fail "run again: $(tail -n 1 again.jsonl)"
    ;;
*)
    fail "no such case"
    ;;
esac
echo "PASS ($case_name)"
