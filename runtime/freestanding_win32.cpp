// What the compiler and the standard library's header-only parts expect from
// a C and C++ runtime that the stub does not link: the memory primitives,
// the library's error reporters and the exit-handler hook. The string type
// reports misuse through the __throw_* routines; with exceptions off there is
// nothing to throw, so a request that no allocation can satisfy ends the
// process like any other: run-time error 203.
#include <cstddef>

#include "runtime/fatal.h"

// The compiler emits calls to these for block copies and clears, so they keep
// their C names. The string instructions do the work: the shortest code, and
// on today's processors as fast as a loop of words (the Deflate decoder
// clears its 32 KiB history with memset for every entry). The direction flag
// is clear on every call, as the calling convention has it. The loops of the
// others are compiled with -fno-tree-loop-distribute-patterns (see
// cmake/win32-stub.cmake), or GCC would turn them into calls to these.
extern "C" {

void* memcpy(void* destination, const void* source, std::size_t count) {
    void* to = destination;
    asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(count) : : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (to <= from || to >= from + count) return memcpy(destination, source, count);
    // Overlapping with the target behind the source: copy from the end down.
    to += count - 1;
    from += count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return destination;
}

void* memset(void* destination, int value, std::size_t count) {
    void* to = destination;
    asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t count) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (; count > 0; --count, ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
    }
    return 0;
}

void* memchr(const void* block, int value, std::size_t count) {
    const auto* at = static_cast<const unsigned char*>(block);
    for (; count > 0; --count, ++at) {
        if (*at == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(at);
    }
    return nullptr;
}

std::size_t strlen(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

// Static destructors are registered through atexit (the build uses
// -fno-use-cxa-atexit); they run with the other exit handlers.
int atexit(void (*handler)()) {
    AddExitHandler(handler);
    return 0;
}

void __cxa_pure_virtual() { RunError(211); }

}  // extern "C"

namespace std {

// A string longer than the allocator can provide, or an allocation size that
// overflows: the same outcome as an allocation that fails.
[[noreturn]] void __throw_length_error(const char*) { RunError(203); }
[[noreturn]] void __throw_bad_alloc() { RunError(203); }
[[noreturn]] void __throw_bad_array_new_length() { RunError(203); }
// Misuse of the library by our own code (a null text, a position past the
// end): no error of the user's, so it ends the process as a fault.
[[noreturn]] void __throw_logic_error(const char*) { RunError(201); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { RunError(201); }

}  // namespace std
