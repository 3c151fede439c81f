#!/bin/bash
# A Slurm array job: 8 tasks, each converting one shard of the tree.
#   sbatch examples/slurm-array.sh /archive/photos /archive/png
# Each task's JSON-lines report lands in pantoglyph-<job>_<task>.jsonl; a task that
# failed (or whose node died) is simply submitted again: sbatch --array=5 ...
#SBATCH --job-name=pantoglyph
#SBATCH --array=1-8
#SBATCH --cpus-per-task=1
#SBATCH --output=pantoglyph-%A_%a.jsonl
#SBATCH --error=pantoglyph-%A_%a.err
exec "$(dirname "$0")/shard-worker.sh" "$1" "$2" JPG PNG
