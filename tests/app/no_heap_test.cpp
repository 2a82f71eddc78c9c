// The drawing path allocates nothing on the heap: every allocation function of this
// process is replaced by one that forwards to the C library's own allocator and counts
// the calls made while counting is switched on.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

#include "plot/channel.h"
#include "plot/plot_state.h"
#include "tests/support/drawing.h"
#include "tests/support/files.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

struct HeapCounter {
    bool counting;
    long allocations;
    long releases;
};

HeapCounter heap;

void note_allocation()
{
    if (heap.counting) ++heap.allocations;
}

void note_release(void* p)
{
    if (heap.counting && p != nullptr) ++heap.releases;
}

void* allocate_or_throw(size_t size)
{
    note_allocation();
    void* p = __libc_malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* allocate_aligned_or_throw(size_t size, std::align_val_t alignment)
{
    note_allocation();
    void* p = __libc_memalign(size_t(alignment), size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

extern "C" {
void* malloc(size_t size)
{
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    note_allocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
    note_allocation();
    return __libc_realloc(p, size);
}
void free(void* p)
{
    note_release(p);
    __libc_free(p);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    note_allocation();
    return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size)
{
    note_allocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    note_allocation();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
}

void* operator new(size_t size) { return allocate_or_throw(size); }
void* operator new[](size_t size) { return allocate_or_throw(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    note_allocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    note_allocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(size_t size, std::align_val_t a) { return allocate_aligned_or_throw(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return allocate_aligned_or_throw(size, a); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }

namespace {

struct HeapUse {
    long allocations;
    long releases;
};

// Counts the allocations of the drawing, the key that ends it scripted before.
HeapUse count_drawing(bool plotter_on)
{
    prepare_drawing(plotter_on);
    heap = {true, 0, 0};
    draw_picture();
    heap.counting = false;
    return {heap.allocations, heap.releases};
}

class NoHeap : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_plot_state(); }
};

// Keeps the compiler from dropping an allocation whose block is never used.
void* volatile escape;

// The counter itself: each allocation function is seen, and nothing outside the window.
TEST_F(NoHeap, CounterSeesEveryAllocationFunction)
{
    heap = {true, 0, 0};
    void* m = malloc(16);
    escape = m;
    void* c = calloc(2, 8);
    escape = c;
    c = realloc(c, 64);
    escape = c;
    free(m);
    free(c);
    int* n = new int(7);
    escape = n;
    delete n;
    heap.counting = false;
    EXPECT_EQ(heap.allocations, 4);
    EXPECT_EQ(heap.releases, 3);

    heap = {false, 0, 0};
    delete new int(1);
    EXPECT_EQ(heap.allocations, 0);
    EXPECT_EQ(heap.releases, 0);
}

TEST_F(NoHeap, DrawingWithPlotterOff)
{
    select_plot_channel(plot_channel_parallel);
    const HeapUse use = count_drawing(false);
    EXPECT_EQ(use.allocations, 0);
    EXPECT_EQ(use.releases, 0);
}

// The plot goes to a file, so the 128-byte buffer is handed over when full; the file is
// checked afterwards, so that the plotter path is known to have run.
TEST_F(NoHeap, DrawingWithPlotterOnToAFile)
{
    const std::string path = temp_path("no_heap_plot");
    text_assign(path, plot_state.plot_channel.name);
    select_plot_channel(plot_channel_reopen);
    const HeapUse use = count_drawing(true);
    close_plot_channel();
    EXPECT_EQ(use.allocations, 0);
    EXPECT_EQ(use.releases, 0);

    const std::string plot = read_file(path);
    std::remove(path.c_str());
    ASSERT_GT(plot.size(), size_t(128)) << "the plot was not written";
    EXPECT_EQ(plot.substr(0, 2),
              "\x1b"
              "E");
    EXPECT_EQ(plot.substr(plot.size() - 6),
              "SP0;\x1b"
              "E");
    EXPECT_NE(plot.find("SP2;PD;PA"), std::string::npos);
    EXPECT_NE(plot.find("SP3;PD;PA"), std::string::npos);
}

}  // namespace
