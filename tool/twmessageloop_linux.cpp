#include "twmessageloop.h"

#include <condition_variable>
#include <deque>
#include <mutex>

// Each thread has a message queue like a Windows thread's: messages posted to the thread's
// windows, and a quit request that is delivered once no posted message is left.
namespace
{
struct PostedMessage
{
    TwMessageLoop* target;
    uint32_t message;
};

struct ThreadMessageQueue
{
    std::mutex mutex;
    std::condition_variable condition;
    std::deque<PostedMessage> posted;
    bool quitPending = false;
    int32_t quitCode = 0;

    void post (const PostedMessage& message)
    {
        {
            std::lock_guard<std::mutex> guard (mutex);
            posted.push_back (message);
        }
        condition.notify_one();
    }

    void postQuit (int32_t code)
    {
        {
            std::lock_guard<std::mutex> guard (mutex);
            quitPending = true;
            quitCode = code;
        }
        condition.notify_one();
    }

    // Blocks until a message or a quit request is waiting.
    void waitForInput()
    {
        std::unique_lock<std::mutex> guard (mutex);
        condition.wait (guard, [this] { return ! posted.empty() || quitPending; });
    }
};

thread_local std::shared_ptr<ThreadMessageQueue> threadQueue;
thread_local TwMessageLoop* currentLoop = nullptr;

const std::shared_ptr<ThreadMessageQueue>& queueOfThisThread()
{
    if (! threadQueue)
        threadQueue = std::make_shared<ThreadMessageQueue>();
    return threadQueue;
}
} // namespace

// The hidden window: the queue of the thread that made it, shared so that other threads can post.
struct TwMessageLoop::Native
{
    std::shared_ptr<ThreadMessageQueue> queue;
};

struct TwMessageLoopWindow
{
    static void procedure (TwMessageLoop& loop, uint32_t message)
    {
        if (message == WM_TW_RUN_TASKS)
            loop.runPendingTasks();
    }
};

TwMessageLoop::TwMessageLoop() : native_ (std::make_unique<Native>())
{
    currentLoop = this;
    native_->queue = queueOfThisThread();
}

TwMessageLoop::~TwMessageLoop()
{
    // Messages still addressed to this window are dropped with it.
    {
        std::lock_guard<std::mutex> guard (native_->queue->mutex);
        auto& posted = native_->queue->posted;
        for (auto it = posted.begin(); it != posted.end();)
            it = it->target == this ? posted.erase (it) : it + 1;
    }
    currentLoop = nullptr;
}

TwMessageLoop* TwMessageLoop::current()
{
    return currentLoop;
}

bool TwMessageLoop::isReady() const
{
    return true; // the thread's queue needs nothing the system could refuse
}

void TwMessageLoop::pumpMessages()
{
    ThreadMessageQueue& queue = *native_->queue;
    for (;;)
    {
        PostedMessage message {};
        {
            std::lock_guard<std::mutex> guard (queue.mutex);
            if (! queue.posted.empty())
            {
                message = queue.posted.front();
                queue.posted.pop_front();
            }
            else if (queue.quitPending)
            {
                queue.quitPending = false;
                const int32_t code = queue.quitCode;
                running_ = false;
                exitCode_ = code;
            }
            else
            {
                return;
            }
        }

        if (message.target == nullptr)
        {
            // The quit request: wake this loop and leave it for an enclosing loop as well.
            _postToWindow (WM_TW_WAKE);
            queue.postQuit (exitCode_);
            return;
        }
        TwMessageLoopWindow::procedure (*message.target, message.message);
    }
}

void TwMessageLoop::_waitForInput()
{
    native_->queue->waitForInput();
}

void TwMessageLoop::_postToWindow (uint32_t message)
{
    native_->queue->post ({ this, message });
}

void twPostQuitMessage (int32_t exitCode)
{
    queueOfThisThread()->postQuit (exitCode);
}
