#!/bin/bash
# GNU parallel: 8 shards over the machines of ~/.parallel/sshloginfile (each with
# pantoglyph-cli installed and the tree at the same path), or on this machine without
# --sshloginfile. {#} is the job's number, 1..8, the shard. One JSON-lines report each.
#   examples/gnu-parallel.sh /archive/photos /archive/png
PANTOGLYPH_SHARDS=8 parallel --env PANTOGLYPH_SHARDS --sshloginfile .. --basefile examples/shard-worker.sh \
    --results reports/ ./examples/shard-worker.sh "$1" "$2" JPG PNG "{#}" ::: $(seq 8)
