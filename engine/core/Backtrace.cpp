/*
 * Collects at most 32 stack frames through execinfo and joins their symbol texts, one per line.
 */
#include "engine/core/Backtrace.hpp"

#if __has_include(<execinfo.h>)
#include <execinfo.h>

#include <cstdlib>
#endif

namespace Engine {

std::string Backtrace(int skip) {
    std::string trace;
#if __has_include(<execinfo.h>)
    void* frames[32];
    int count = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, count);
    if (symbols == nullptr) {
        return trace;
    }
    for (int i = skip + 1; i < count; ++i) {
        trace += symbols[i];
        trace += '\n';
    }
    // The array and its strings are one malloc block, so this single free releases them all.
    std::free(symbols);
#else
    (void)skip;
#endif
    return trace;
}

}  // namespace Engine
