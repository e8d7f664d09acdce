#pragma once

// The coroutine library types under one name. Older standard libraries (the browser build's)
// keep them in std::experimental; the compiler finds them there the same way.
#if __has_include(<coroutine>)
#include <coroutine>
namespace Engine::Coroutine {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace Engine::Coroutine
#else
#include <experimental/coroutine>
namespace Engine::Coroutine {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace Engine::Coroutine
#endif
