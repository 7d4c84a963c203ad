// The editor's way into leftover_layout.h: the host layer reads the file.
#include "textstore/leftover_layout.h"

#include "host/files.h"

namespace {

long readWithHost(void* file, uint64_t offset, void* out, size_t size) {
    return host::readAt(*static_cast<int*>(file), static_cast<long>(offset), out,
                        static_cast<long>(size));
}

} // namespace

bool readLeftoverFile(const char* path, leftover::Leftover& out) {
    int handle = host::openBinaryFile(path, false);
    if (handle < 0) return false;
    bool read = leftover::readLeftover(readWithHost, &handle, out);
    host::closeHandle(handle);
    return read;
}
