#pragma once
// Memory shared with the compositor: one memfd, sealed at its size so that it
// can never shrink under the compositor's mapping, mapped here and handed over
// as a wl_shm pool.

#include <cstddef>
#include <cstdint>

struct wl_shm;
struct wl_shm_pool;

namespace app {

class SharedMemory {
public:
    // `size` bytes; `what` names them in the error. Throws std::runtime_error.
    SharedMemory(wl_shm* shm, std::size_t size, const char* what);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    std::uint8_t* data() const { return memory_; }
    wl_shm_pool* pool() const { return pool_; }

private:
    std::size_t size_;
    std::uint8_t* memory_ = nullptr;
    wl_shm_pool* pool_ = nullptr;
};

}  // namespace app
