// The way tmzrec and the preserve helper read a temporary file (leftover::ReadAt): pread on a
// descriptor. Neither program links anything of the editor, so they share this header alone.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace leftover {

// Reads size bytes at offset of the descriptor file points at: the bytes read, fewer only at the
// end of the file; -1 with errno set on a failure.
inline long readDescriptor(void* file, uint64_t offset, void* out, size_t size) {
    int fd = *static_cast<int*>(file);
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, static_cast<char*>(out) + done, size - done,
                          static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

} // namespace leftover
