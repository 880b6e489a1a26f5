/*
 * Copies a file into an output while it is being read, and serves the reads from that output.
 * readAt raises wanted_ and waits; run copies piece by piece until it is lead_ bytes beyond that,
 * then sleeps until the next read moves the mark. The mutex guards the progress both sides share,
 * and changed_ signals in both directions. Where no thread could be started, readAt calls
 * copyPiece itself.
 */
#include "base/copied_source.h"

#include <fcntl.h>

#include <algorithm>
#include <system_error>

namespace tessivane {
namespace {

constexpr std::uint64_t kPieceBytes = 1 << 20;
// The disk is started on every so many bytes copied, so the flush at the end finds little left.
constexpr std::uint64_t kWritebackBytes = 8 << 20;

}  // namespace

CopiedSource::CopiedSource(std::unique_ptr<const FileSource> from, std::uint64_t leadBytes)
    : from_(std::move(from)), lead_(leadBytes) {}

CopiedSource::~CopiedSource() {
    stopCopy();
}

void CopiedSource::startCopy(FileSystem& fs, std::uint64_t start, int handle, std::uint64_t at) {
    fs_ = &fs;
    start_ = start;
    handle_ = handle;
    at_ = at;
    // A failed start leaves thread_ not joinable, which is how readAt knows to do the copying.
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
}

CopyResult CopiedSource::stopCopy() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    const std::lock_guard lock(mutex_);
    return copied_;
}

bool CopiedSource::copyPiece(std::uint64_t upTo) const {
    // Read without the lock, since only the side that copies changes copied_.
    const std::uint64_t from = start_ + copied_.copied;
    const std::uint64_t end = std::min(from_->size(), upTo);
    // Reaching upTo is only a pause; the copy has ended when the source's size is reached.
    if (from >= end) {
        const std::lock_guard lock(mutex_);
        ended_ = from >= from_->size();
        return !ended_;
    }
    const auto want = static_cast<std::size_t>(std::min(end - from, kPieceBytes));
    const CopyResult piece = fs_->copy(*from_, from, handle_, want);
    const std::uint64_t copied = copied_.copied + piece.copied;
#ifdef __linux__
    if (copied - writtenBack_ >= kWritebackBytes) {
        ::sync_file_range(handle_, static_cast<off64_t>(at_ + writtenBack_),
                          static_cast<off64_t>(copied - writtenBack_), SYNC_FILE_RANGE_WRITE);
        writtenBack_ = copied;
    }
#endif
    {
        const std::lock_guard lock(mutex_);
        copied_.copied = copied;
        copied_.readError = piece.readError;
        copied_.writeError = piece.writeError;
        ended_ = piece.readError != 0 || piece.writeError != 0 || piece.copied < want ||
                 start_ + copied >= from_->size();
    }
    changed_.notify_all();
    return !ended_;
}

void CopiedSource::run() {
    for (;;) {
        std::uint64_t upTo = 0;
        {
            std::unique_lock lock(mutex_);
            // With nothing asked for yet, wanted_ is 0 and the thread already copies the first
            // lead_ bytes.
            changed_.wait(lock, [this] { return stop_ || copied_.copied < wanted_ + lead_; });
            if (stop_) break;
            upTo = start_ + wanted_ + lead_;
        }
        if (!copyPiece(upTo)) break;
    }
    {
        const std::lock_guard lock(mutex_);
        // Set on a stop too, or a read waiting for bytes that will not come would never wake.
        ended_ = true;
    }
    changed_.notify_all();
}

ReadPiece CopiedSource::readAt(std::uint8_t* into, std::size_t count, std::uint64_t offset) const {
    if (fs_ == nullptr || offset < start_) return from_->readAt(into, count, offset);
    // Counted from start_: with start_ 100, 50 bytes at offset 300 need 250 copied.
    const std::uint64_t wanted = offset - start_ + count;
    CopyResult copied;
    {
        std::unique_lock lock(mutex_);
        wanted_ = std::max(wanted_, wanted);
        changed_.notify_all();
        if (thread_.joinable()) {
            changed_.wait(lock, [&] { return ended_ || copied_.copied >= wanted; });
        } else {
            // No thread: the copy is made here, as far as this read needs.
            lock.unlock();
            while (copied_.copied < wanted && copyPiece(start_ + wanted)) {
            }
            lock.lock();
        }
        copied = copied_;
    }
    const std::uint64_t have = start_ + copied.copied;
    // If that copy ended at 220, have is 320 and 20 of the 50 bytes can be read.
    const auto available = static_cast<std::size_t>(
        offset >= have ? 0 : std::min<std::uint64_t>(count, have - offset));
    ReadPiece piece = fs_->readAt(handle_, into, available, at_ + (offset - start_));
    // The copy's read error is passed on only when the output gave all it had and the request
    // still fell short.
    if (piece.error == 0 && piece.count == available && available < count)
        piece.error = copied.readError;
    return piece;
}

}  // namespace tessivane
