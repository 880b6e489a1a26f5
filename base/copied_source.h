// A file read while a second thread copies it into an output, each byte read back from the
// output once it is there: what the reader takes is exactly what the output holds, read once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "base/file_read.h"
#include "base/file_system.h"

namespace tessivane {

class CopiedSource final : public FileSource {
  public:
    // How far the copy runs past what the reads asked for: far enough that the disk is kept busy
    // from the start and a read seldom waits, in the system's memory rather than ours.
    static constexpr std::uint64_t kLeadBytes = 128 << 20;

    // Until startCopy, reads go to `from` itself.
    explicit CopiedSource(std::unique_ptr<const FileSource> from,
                          std::uint64_t leadBytes = kLeadBytes);
    ~CopiedSource() override;  // stops the copy where it is and waits for it
    CopiedSource(const CopiedSource&) = delete;
    CopiedSource& operator=(const CopiedSource&) = delete;

    // From now on the bytes of `from` from `start` to its size go to `handle` at its position,
    // which is `at`, and are read from there. The bytes before `start` the caller has put there
    // itself (they are still read from `from`). The copy runs ahead of the reads on a second
    // thread, or, without a thread to be had, inside them.
    void startCopy(FileSystem& fs, std::uint64_t start, int handle, std::uint64_t at);
    // Stops the copy where it is and waits for it: how much it copied and its first failure.
    // Nothing is written to the handle afterwards.
    CopyResult stopCopy();

    std::uint64_t size() const override { return from_->size(); }
    // Past `start`, the bytes once the copy has them, short where it ended early, with its read
    // error where it met one (after a write error, none: stopCopy tells it).
    ReadPiece readAt(std::uint8_t* into, std::size_t count, std::uint64_t offset) const override;

  private:
    void run();
    // One piece of the copy; false once it has ended. Called with the lock not held.
    bool copyPiece(std::uint64_t upTo) const;

    std::unique_ptr<const FileSource> from_;
    std::uint64_t lead_;
    FileSystem* fs_ = nullptr;
    std::uint64_t start_ = 0;
    int handle_ = -1;
    std::uint64_t at_ = 0;
    // The copy's, made by the thread or, without one, by the reads: written by one side only.
    mutable std::uint64_t writtenBack_ = 0;  // how much of it the system was asked to write out

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable CopyResult copied_;         // from start_ on
    mutable std::uint64_t wanted_ = 0;  // how far from start_ the reads have asked for
    mutable bool ended_ = false;        // the copy met the end or a failure, or was stopped
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace tessivane
