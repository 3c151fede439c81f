#pragma once
// One share of a run's files when N processes, on one machine or many, convert one tree
// without talking to each other. A file belongs to shard
//
//     1 + Mix64(FNV-1a-64(output path)) mod N
//
// where the output path is the file's output below the output folder, as the run names
// it ("2019/May/Photo.JPG" to PNG gives "2019/May/photo.png": the file name lower-cased,
// the folders as they are), FNV-1a-64 is the 64-bit FNV-1a hash of its bytes, and Mix64
// is MurmurHash3's 64-bit finalizer. Every process that sees the same tree makes the same
// split, whatever order the processes run in; two inputs with one output (a.png and
// a.PNG) fall to one shard, where the run refuses the second as it does unsharded; and
// the finalizer spreads the hash over every bit, so names that differ only in a few
// characters do not crowd into a few shards.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace ptgx {

struct Shard {
    int index = 1; // 1..count
    int count = 1;
};

// "K/N" with 1 <= K <= N, both plain decimal numbers (no sign, blank or other character);
// none otherwise.
std::optional<Shard> ParseShard(const QString& text);

// FNV-1a, 64 bits, of the bytes.
std::uint64_t Fnv1a64(const QByteArray& bytes);
// MurmurHash3's 64-bit finalizer: every bit of the result depends on every bit of `h`.
std::uint64_t Mix64(std::uint64_t h);

// The shard (1..count) of a file by its output path below the output folder.
int ShardOf(const QByteArray& outputRelativePath, int count);

// The file with this output path (below the output folder) falls to this shard.
bool InShard(const QByteArray& outputRelativePath, const Shard& shard);

} // namespace ptgx
