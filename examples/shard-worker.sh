#!/bin/bash
# One worker of a batch run spread over N processes or machines: converts shard K of N of
# a folder tree with pantoglyph-cli and streams the shard's JSON-lines report to standard
# output, one line per file as it is finished, then the summary. Every worker of a run is
# started with the same arguments and the same N; only K differs:
#
#   shard-worker.sh INPUT OUTPUT FROM TO [K]
#
#   K                      the shard, 1..N, when given (GNU parallel: {})
#   SLURM_ARRAY_TASK_ID    otherwise, under a Slurm array: the task's own index, so the
#                          array must be 1..N (--array=1-8), and submitting one index
#                          again (sbatch --array=5 ...) converts exactly that shard
#   JOB_COMPLETION_INDEX   otherwise, under a Kubernetes Indexed Job: the index 0..N-1 + 1
#   PANTOGLYPH_SHARDS      N, the number of shards of the run (required; the same for every
#                          worker and every retry: slurm-array.sh sets it)
#   PANTOGLYPH_CLI         the program (default: pantoglyph-cli on the PATH)
#   PANTOGLYPH_OPTIONS     more batch options, split at blanks (--quality 85 --keep-time);
#                          they come last, so they override the worker's own
#
# OUTPUT is made when missing. Outputs that exist are kept (--overwrite skip), so a worker
# run again after its machine died converts only what is missing. The program replaces
# this script's process, so it receives the scheduler's signals itself, also as a
# container's first process (PID 1): SIGTERM or SIGHUP (a cancelled task, a stopped pod)
# quit at once, removing what is unfinished; SIGINT stops after the files in hand.
#
# Exit status (the program's): 0 when every file of the shard was converted or kept; 1
# when one failed, the run was stopped or INPUT holds no file of FROM at all (an empty
# or unmounted volume); 2 for a bad command line or a folder that does not exist;
# 129/130/143 when quit by a signal.
set -u

usage() {
    echo "usage: shard-worker.sh INPUT OUTPUT FROM TO [K]" >&2
    exit 2
}
if [ $# -lt 4 ] || [ $# -gt 5 ]; then usage; fi
input=$1 output=$2 from=$3 to=$4

count=${PANTOGLYPH_SHARDS:-}
if [ $# -eq 5 ]; then
    index=$5
elif [ -n "${SLURM_ARRAY_TASK_ID:-}" ]; then
    index=$SLURM_ARRAY_TASK_ID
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
case $index in
    '' | *[!0-9]*) echo "shard-worker.sh: the shard index '$index' is no number" >&2; exit 2 ;;
esac
if [ "$index" -lt 1 ] || [ "$index" -gt "$count" ]; then
    echo "shard-worker.sh: shard $index is not one of 1..$count (a Slurm array runs --array=1-$count)" >&2
    exit 2
fi
if [ ! -d "$input" ]; then
    echo "shard-worker.sh: the input folder $input is not there (is the volume mounted?)" >&2
    exit 2
fi
mkdir -p -- "$output" || exit 2

# PANTOGLYPH_OPTIONS is split at blanks on purpose, never expanded as a file pattern.
set -f
# shellcheck disable=SC2086
exec "${PANTOGLYPH_CLI:-pantoglyph-cli}" batch --input "$input" --output "$output" --from "$from" --to "$to" \
    --recursive --shard "$index/$count" --overwrite skip --report jsonl ${PANTOGLYPH_OPTIONS:-}
