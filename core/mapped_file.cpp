#include "core/mapped_file.h"

#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

namespace quill {

namespace {

// The live mappings, for the fault handler: it may only read atomics, so
// this is a fixed table, not a container. A slot's `begin` is non-zero while
// its mapping is live.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> cut{false};
};
constexpr int kSlots = 64;
constexpr size_t kPopulateLimit = size_t(256) << 20;
Slot slots[kSlots];

struct sigaction previousAction {};
uintptr_t pageMask = 0;

void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    if (info->si_code == BUS_ADRERR) {
        for (Slot& slot : slots) {
            const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
            const uintptr_t end = slot.end.load(std::memory_order_relaxed);
            if (begin == 0 || address < begin || address >= end)
                continue;
            // The file ends before this page now: zeros from here to the
            // mapping's end, so that the read goes on and the owner sees
            // the mark.
            const uintptr_t page = address & pageMask;
            void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros != MAP_FAILED) {
                slot.cut.store(true, std::memory_order_release);
                return;
            }
            break;
        }
    }
    // Not ours: whatever was there before takes it.
    if (previousAction.sa_flags & SA_SIGINFO) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    // The default action: a fault repeats when the handler returns; a sent
    // signal is sent again.
    ::signal(signal, SIG_DFL);
    if (info->si_code <= 0)
        ::raise(signal);
}

bool installHandler()
{
    static const bool installed = [] {
        pageMask = ~(uintptr_t(::sysconf(_SC_PAGESIZE)) - 1);
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previousAction) == 0;
    }();
    return installed;
}

int takeSlot()
{
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (slots[i].taken.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
            return i;
    }
    return -1;
}

} // namespace

std::unique_ptr<MappedFile> MappedFile::map(int fd, size_t size)
{
    if (size == 0 || !installHandler())
        return nullptr;
    const int slot = takeSlot();
    if (slot < 0)
        return nullptr;
    // The whole file is read anyway: mapping every page at once costs far less
    // than a page fault per 64 KB. Not for huge files, which would crowd out
    // the rest of memory.
    const int populate = size <= kPopulateLimit ? MAP_POPULATE : 0;
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | populate, fd, 0);
    if (data == MAP_FAILED) {
        slots[slot].taken.store(false, std::memory_order_release);
        return nullptr;
    }
    ::madvise(data, size, MADV_SEQUENTIAL);
    const auto begin = reinterpret_cast<uintptr_t>(data);
    slots[slot].cut.store(false, std::memory_order_relaxed);
    slots[slot].end.store(begin + size, std::memory_order_relaxed);
    slots[slot].begin.store(begin, std::memory_order_release);
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<const uint8_t*>(data), size, slot));
}

MappedFile::~MappedFile()
{
    slots[slot_].begin.store(0, std::memory_order_release);
    ::munmap(const_cast<uint8_t*>(data_), size_);
    slots[slot_].taken.store(false, std::memory_order_release);
}

bool MappedFile::wasCut() const
{
    return slots[slot_].cut.load(std::memory_order_acquire);
}

} // namespace quill
