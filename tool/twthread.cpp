#include "twthread.h"

#include "twmessageloop.h"

#include <thread>

TwThreadBase::~TwThreadBase()
{
    if (handle_ != nullptr)
        TwThreadBase::join();
}

bool TwThreadBase::start()
{
    if (handle_ != nullptr)
        return true;

    handle_ = TwNativeThread::create (&TwThreadBase::_threadEntry, this);
    if (handle_ == nullptr)
        return false;

    threadId_ = handle_->id();
    return true;
}

void TwThreadBase::_threadEntry (void* self)
{
    // An exception escaping run() is not caught: the platform's crash handling takes it, since
    // the thread's state can no longer be trusted.
    static_cast<TwThreadBase*> (self)->run();
}

void TwThreadBase::join()
{
    if (handle_ == nullptr)
        return;

    if (handle_->wait (TwNativeThread::kInfinite) != TwNativeThread::Wait::Ended)
        handle_->terminate (0);
    handle_.reset();
    threadId_ = 0;
}

void TwThreadBase::waitAndRelease()
{
    if (handle_ == nullptr)
        return;

    handle_->wait (TwNativeThread::kInfinite);
    handle_.reset();
    threadId_ = 0;
}

TwThread::~TwThread()
{
    stop();
}

bool TwThread::start()
{
    // A thread whose loop has already ended is not started again.
    if (hasThread())
        return running_;
    loopFailed_ = false;
    if (! TwThreadBase::start())
        return false;

    while (! running_ && ! loopFailed_)
        std::this_thread::yield();
    if (loopFailed_)
    {
        // Nothing could ever wake that loop: the thread has returned without running it.
        waitAndRelease();
        return false;
    }
    return true;
}

void TwThread::run()
{
    TwMessageLoop loop;
    if (! loop.isReady())
    {
        loopFailed_ = true;
        return;
    }
    {
        std::lock_guard<std::mutex> guard (mutex_);
        loop_ = &loop;
    }
    onThreadStart();
    running_ = true;
    runLoop();
    running_ = false;
    onThreadExit();
    {
        std::lock_guard<std::mutex> guard (mutex_);
        loop_ = nullptr;
    }
}

int32_t TwThread::runLoop()
{
    return TwMessageLoop::current()->run();
}

bool TwThread::postTask (std::function<void()> function)
{
    std::lock_guard<std::mutex> guard (mutex_);
    if (loop_ == nullptr || ! running_)
        return false;

    loop_->postTask (std::make_shared<TwAsyncFunctionTask> (std::move (function)));
    return true;
}

void TwThread::requestStop()
{
    postTask ([] { TwMessageLoop::current()->quit (0); });
}

void TwThread::stop()
{
    if (! hasThread())
        return;

    requestStop();
    waitAndRelease();
}
