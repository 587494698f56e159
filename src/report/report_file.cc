#include "report/report_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/messages.h"
#include "common/output.h"
#include "common/texts.h"

namespace {

int outfp = -1;

// The append of append_block, under the lock.
bool append_locked(const std::string& block) {
    ssize_t w;
    do {
        w = ::write(outfp, block.data(), block.size());
    } while (w < 0 && errno == EINTR);
    if (w == static_cast<ssize_t>(block.size())) return true;
    if (w > 0) {
        // With O_APPEND the offset now stands right after our part. Cut it off only when the
        // file still ends there, that is when nobody appended after it.
        off_t end = ::lseek(outfp, 0, SEEK_CUR);
        struct stat info;
        if (end != static_cast<off_t>(-1) && ::fstat(outfp, &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_size == end) {
            if (::ftruncate(outfp, end - w) != 0) {
                // Nothing more can be done; the failure is reported all the same.
            }
        }
    }
    return false;
}

// Appends the whole block in one write, so that blocks of two processes never interleave.
// Returns false when it did not all reach the file.
bool append_block(const std::string& block) {
    if (block.empty()) return true;
    // The append and the cut back of a partly written block are one step for the other Velt
    // sessions: each holds the file's lock around both, so that no block of another session can
    // land behind a part that is then cut off. A file system without locks appends as before.
    bool locked;
    while (!(locked = ::flock(outfp, LOCK_EX) == 0) && errno == EINTR) {
    }
    const bool done = append_locked(block);
    if (locked) ::flock(outfp, LOCK_UN);
    return done;
}

}  // namespace

void report_file_open() {
    // What is on the screen is seen before the file is touched.
    out_flush();
    // O_NONBLOCK: a FIFO without a reader (or anything else that would make the open wait)
    // fails at once like any file that cannot be opened. Writes then wait as usual.
    outfp = ::open(REPORT_FILE_NAME, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (outfp >= 0) {
        int flags = ::fcntl(outfp, F_GETFL);
        if (flags == -1 || ::fcntl(outfp, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            ::close(outfp);
            outfp = -1;
        }
    }
    if (outfp < 0) {
        outbeep();
        out_str(OUT_STDERR, FILE_OPEN_FAILED_BEFORE);
        out_str(OUT_STDERR, REPORT_FILE_NAME);
        out_str(OUT_STDERR, FILE_OPEN_FAILED_AFTER);
        out_str(OUT_STDERR, MSG_FORCED_END);
        velt_exit(1);
    }
    out_file_begin();
}

bool report_file_close() {
    bool ok = append_block(out_file_block());
    if (::close(outfp) != 0 && errno != EINTR) ok = false;
    outfp = -1;
    out_file_begin();
    if (!ok) {
        outbeep();
        out_str(OUT_STDERR, MSG_WRITE_FAILED);
    }
    return ok;
}
