#!/bin/bash
# One worker of a batch run spread over N processes or machines: converts shard K of N of
# a folder tree with pantoglyph-cli and writes the shard's JSON-lines report on standard
# output. Every worker of a run is started with the same arguments; only K differs, and
# it comes from the scheduler:
#
#   shard-worker.sh INPUT OUTPUT FROM TO [K]
#
#   K              the shard, 1..N, when given (GNU parallel: {#})
#   SLURM_ARRAY_TASK_ID      otherwise, from a Slurm array (--array=0-7 or 1-8: counted
#                            from SLURM_ARRAY_TASK_MIN; N = SLURM_ARRAY_TASK_COUNT)
#   JOB_COMPLETION_INDEX     otherwise, from a Kubernetes Indexed Job (0..N-1)
#   PANTOGLYPH_SHARDS        N, when the scheduler does not say it (required for
#                            Kubernetes and parallel)
#   PANTOGLYPH_CLI           the program (default: pantoglyph-cli on the PATH)
#   PANTOGLYPH_OPTIONS       more batch options, split at blanks (--quality 85 --keep-time)
#
# Outputs that exist are kept (--overwrite skip), so a worker run again after its machine
# died converts only what is missing. Exit status: 0 when no file of the shard failed
# (kept outputs count as done), 1 when one did or the run was stopped, 2 for a bad
# command line.
set -u

usage() {
    echo "usage: shard-worker.sh INPUT OUTPUT FROM TO [K]" >&2
    exit 2
}
if [ $# -lt 4 ] || [ $# -gt 5 ]; then usage; fi
input=$1 output=$2 from=$3 to=$4

count=${PANTOGLYPH_SHARDS:-${SLURM_ARRAY_TASK_COUNT:-}}
if [ $# -eq 5 ]; then
    index=$5
elif [ -n "${SLURM_ARRAY_TASK_ID:-}" ]; then
    index=$((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-0} + 1))
elif [ -n "${JOB_COMPLETION_INDEX:-}" ]; then
    index=$((JOB_COMPLETION_INDEX + 1))
else
    echo "shard-worker.sh: no shard index: give K or run under Slurm or Kubernetes" >&2
    exit 2
fi
if [ -z "$count" ]; then
    echo "shard-worker.sh: set PANTOGLYPH_SHARDS to the number of shards" >&2
    exit 2
fi

report=$(mktemp) || exit 2
trap 'rm -f "$report"' EXIT
# shellcheck disable=SC2086 # PANTOGLYPH_OPTIONS is split on purpose
"${PANTOGLYPH_CLI:-pantoglyph-cli}" batch --input "$input" --output "$output" --from "$from" --to "$to" \
    --recursive --shard "$index/$count" --overwrite skip --report jsonl ${PANTOGLYPH_OPTIONS:-} \
    >"$report"
status=$?
cat "$report"
case $status in
    0) exit 0 ;;
    1) ;; # not all converted: kept outputs are fine, failures are not
    *) exit "$status" ;;
esac
if grep -q -e '"result":"failed"' -e '"result":"error"' -e '"stopped":true' -e '"ended_by_error":true' \
    "$report" || ! grep -q '"type":"summary"' "$report"; then
    exit 1
fi
exit 0
