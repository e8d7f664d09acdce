#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/MonoSingleton.hpp"

namespace QuorvelFramework::Runtime {

// Moves work onto the main thread: any thread queues an action, and the dispatcher runs it
// during its per-frame step, in the next frame or once a delay of scaled game time has passed.
// The dispatcher exists only where a Loom component is placed in the scene; while none is
// current, queued actions are dropped with a warning.
//
// One lock guards the current dispatcher and its queues; it is held only while a list is
// appended to or taken over, never while actions run, so an action may queue more without
// blocking. A dispatcher that stops being current under that lock can no longer be reached
// from another thread, so a late call never touches a dispatcher that is gone.
class Loom final : public MonoSingleton<Loom> {
  public:
    // The dispatcher in use, or null.
    static Loom* Current();

    // Queue the action for the next frame, or `time` seconds of scaled game time from now
    // (time != 0; a negative delay is due at once, so it runs in the next frame after that
    // frame's immediate actions). Callable from any thread. A call from another thread keeps
    // its delay as it is, and the main thread turns it into a due time when it takes the call
    // over, since the game clock may only be read there.
    static void QueueOnMainThread(std::function<void()> action, float time = 0.0f);

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

  private:
    struct DelayedQueueItem {
        // Seconds of scaled game time: the due time, or (while `relative`) the delay from the
        // moment the main thread takes the item over.
        double time = 0.0;
        bool relative = false;
        std::function<void()> action;
    };

    // Run one action; a failure is logged and the rest of the frame's actions still run.
    static void RunAction(const std::function<void()>& action);
    double GameTime() const;

    static inline std::mutex s_Lock;
    static inline Loom* s_Current = nullptr;
    static inline std::thread::id s_MainThread;

    std::vector<std::function<void()>> m_Actions;
    std::vector<DelayedQueueItem> m_Delayed;
    std::vector<std::function<void()>> m_CurrentActions;
    std::vector<DelayedQueueItem> m_CurrentDelayed;
};

}  // namespace QuorvelFramework::Runtime
