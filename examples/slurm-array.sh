#!/bin/bash
# A Slurm array job: 8 tasks, task K converting shard K of 8 of the tree.
#   sbatch examples/slurm-array.sh /archive/photos /archive/png
# Submit it from the folder that holds examples/ (the tree's top), or set PANTOGLYPH_WORKER
# to the worker script: Slurm runs a copy of this script from its spool folder, so the
# worker is looked for as $PANTOGLYPH_WORKER, then $SLURM_SUBMIT_DIR/examples/shard-worker.sh,
# then $SLURM_SUBMIT_DIR/shard-worker.sh. pantoglyph-cli is taken from the PATH, or from
# PANTOGLYPH_CLI; sbatch passes the submitting shell's variables on.
#
# Each task's JSON-lines report lands in pantoglyph-<job>_<task>.jsonl (streamed, so a
# cancelled task keeps the lines of the files it finished), its messages in .err. The
# number of shards is fixed here, so a task that failed (or whose node died) is submitted
# again alone and converts exactly its shard, keeping what is already there:
#   sbatch --array=5 examples/slurm-array.sh /archive/photos /archive/png
# A requeued task (scontrol requeue) appends to its report (--open-mode=append).
# `pantoglyph-cli summarize pantoglyph-*.jsonl` folds the reports and retries into one
# verdict: status 0 only when every shard reported and every file is there.
#SBATCH --job-name=pantoglyph
#SBATCH --array=1-8
#SBATCH --cpus-per-task=1
#SBATCH --output=pantoglyph-%A_%a.jsonl
#SBATCH --error=pantoglyph-%A_%a.err
#SBATCH --open-mode=append
export PANTOGLYPH_SHARDS=8 # the array's size, 1-8 above

worker=${PANTOGLYPH_WORKER:-}
if [ -z "$worker" ]; then
    for candidate in "${SLURM_SUBMIT_DIR:-.}/examples/shard-worker.sh" "${SLURM_SUBMIT_DIR:-.}/shard-worker.sh"; do
        if [ -x "$candidate" ]; then
            worker=$candidate
            break
        fi
    done
fi
if [ -z "$worker" ]; then
    echo "slurm-array.sh: no shard-worker.sh in ${SLURM_SUBMIT_DIR:-.}/examples/ or ${SLURM_SUBMIT_DIR:-.}/;" \
        "submit from the folder that holds examples/ or set PANTOGLYPH_WORKER" >&2
    exit 2
fi
exec "$worker" "$1" "$2" JPG PNG
