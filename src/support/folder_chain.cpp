/*
 * Returns the folder handle for a relative path by walking it one separator at a time and keeping
 * a vector of levels, one per prefix ("a/", "a/b/"). A kept level whose prefix still matches is
 * reused; at the first mismatch every deeper level is dropped and the rest are opened or made in
 * the level above. For example, with "a/" and "a/b/" kept, asking for "a/c/" reuses "a/", drops
 * "a/b/" and opens "c" in "a/".
 */
#include "support/folder_chain.h"

#include "support/file_name.h"

#include <cstring>

namespace ptgx {

std::shared_ptr<const FolderHandle> FolderChain::folder(
    const std::shared_ptr<const FolderHandle>& top, const QByteArray& relative, QString& why)
{
    // Kept levels were opened in the old top, so none of them can serve a new one.
    if (top != top_) {
        levels_.clear();
        top_ = top;
    }
    if (!top) {
        why = kind_ == Kind::Outputs ? QStringLiteral("Cannot open the output folder.")
                                     : QStringLiteral("Cannot open the input folder.");
        return nullptr;
    }
    size_t depth = 0;
    qsizetype start = 0;
    for (qsizetype slash = relative.indexOf('/'); slash >= 0; slash = relative.indexOf('/', start)) {
        const QByteArray prefix = relative.left(slash + 1);
        const QByteArray name = relative.mid(start, slash - start);
        start = slash + 1;
        // A whole-prefix match at the same depth means every level above it matched too, so the
        // kept handle is the same folder.
        if (depth < levels_.size() && levels_[depth].relative == prefix) {
            ++depth;
            continue;
        }
        // The walk has left the folders kept below this level.
        levels_.resize(depth);
        Level level {prefix, nullptr, {}};
        const Level* above = depth == 0 ? nullptr : &levels_[depth - 1];
        // A level below an unreachable one is not tried; it inherits the reason, so the message
        // names the first folder that failed.
        if (above && !above->handle) {
            level.why = above->why;
        } else {
            const std::shared_ptr<const FolderHandle>& parent = above ? above->handle : top_;
            int error = 0;
            level.handle = kind_ == Kind::Outputs ? FolderHandle::MakeWhenNeededIn(parent, name, &error)
                                                  : FolderHandle::OpenIn(parent, name, &error);
            if (!level.handle)
                level.why = (kind_ == Kind::Outputs ? QStringLiteral("Cannot create the output folder %1: %2.")
                                                    : QStringLiteral("Cannot open the folder %1: %2."))
                                .arg(ShownText(prefix), QString::fromLocal8Bit(std::strerror(error)));
        }
        levels_.push_back(std::move(level));
        ++depth;
    }
    // This drops levels deeper than the one asked for: after "a/b/c/", asking for "a/" releases
    // the handles of b and c.
    levels_.resize(depth);
    // A relative path with no separator (empty) is the top itself; `why` is left as it was.
    if (depth == 0)
        return top_;
    why = levels_.back().why;
    return levels_.back().handle;
}

} // namespace ptgx
