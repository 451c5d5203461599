#include "app/wayland/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

// Older kernel headers lack it; kernels before 6.3 refuse it with EINVAL.
#ifndef MFD_NOEXEC_SEAL
#define MFD_NOEXEC_SEAL 0x0008U
#endif

namespace app {
namespace {

std::runtime_error failure(const std::string& what) { return std::runtime_error{what + ": " + std::strerror(errno)}; }

int make_memfd() {
    // Never executable: the pixels are data, and a kernel set to refuse
    // executable memfds would warn at each one made without the flag.
    const int fd = memfd_create("shortstroke", MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_NOEXEC_SEAL);
    if (fd >= 0 || errno != EINVAL) return fd;
    return memfd_create("shortstroke", MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

}  // namespace

SharedMemory::SharedMemory(wl_shm* shm, std::size_t size, const char* what) : size_{size} {
    const int fd = make_memfd();
    if (fd < 0) throw failure(std::string{"cannot make shared memory for "} + what);
    if (ftruncate(fd, static_cast<off_t>(size_)) != 0) {
        const auto error = failure(std::string{"cannot size shared memory for "} + what);
        close(fd);
        throw error;
    }
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        const auto error = failure(std::string{"cannot map shared memory for "} + what);
        close(fd);
        throw error;
    }
    memory_ = static_cast<std::uint8_t*>(memory);
    pool_ = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size_));
    close(fd);  // the pool holds it
}

SharedMemory::~SharedMemory() {
    if (pool_ != nullptr) wl_shm_pool_destroy(pool_);
    if (memory_ != nullptr) munmap(memory_, size_);
}

}  // namespace app
