#pragma once
// One share of a run's files when N processes, on one machine or many, convert one tree
// without talking to each other: a file belongs to the share its relative path's bytes
// hash to (FNV-1a, 64 bits, modulo N), so every process that sees the same tree makes
// the same split, whatever order the processes run in.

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

// The path (relative to the input folder) falls to this shard.
bool InShard(const QByteArray& relativePath, const Shard& shard);

} // namespace ptgx
