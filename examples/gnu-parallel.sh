#!/bin/bash
# GNU parallel: 8 shards of the tree, run on this machine as written, each shard's
# JSON-lines report in reports/<K>.jsonl (its messages in reports/<K>.jsonl.err).
#   examples/gnu-parallel.sh /archive/photos /archive/png
# which runs, from the folder that holds examples/:
#   PANTOGLYPH_SHARDS=8 parallel -q --results 'reports/{}.jsonl' examples/shard-worker.sh /archive/photos /archive/png JPG PNG '{}' ::: $(seq 8)
# To spread the shards over other machines too, each with pantoglyph-cli installed and the
# tree and the output folder at the same paths (a shared volume), add
#   --sshlogin :,host1,host2 --env PANTOGLYPH_SHARDS --basefile examples/shard-worker.sh
# after "parallel" (":" is this machine; --sshloginfile FILE reads the hosts from a file;
# the reports are still written here). A shard that failed is run again alone:
#   PANTOGLYPH_SHARDS=8 examples/shard-worker.sh /archive/photos /archive/png JPG PNG 5
# and `pantoglyph-cli summarize reports/*.jsonl` gives the verdict on the whole set.
PANTOGLYPH_SHARDS=8 parallel -q --results 'reports/{}.jsonl' examples/shard-worker.sh "$1" "$2" JPG PNG '{}' ::: $(seq 8)
