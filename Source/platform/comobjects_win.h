#pragma once

// The component object model as the Windows facilities use it: initialised for the calling thread
// while a call needs it, and references released when they go.
#include <windows.h>
#include <objbase.h>

// The component object model for the calling thread, uninitialised only if this call took it.
class ComScope
{
public:
    ComScope() : result_ (CoInitialize (nullptr)) {}
    ~ComScope()
    {
        if (SUCCEEDED (result_))
            CoUninitialize();
    }

    ComScope (const ComScope&) = delete;
    ComScope& operator= (const ComScope&) = delete;

private:
    HRESULT result_;
};

// One reference to a COM object, released when it goes.
template <typename Interface>
class ComPointer
{
public:
    ComPointer() = default;
    ~ComPointer()
    {
        if (object_ != nullptr)
            object_->Release();
    }

    ComPointer (const ComPointer&) = delete;
    ComPointer& operator= (const ComPointer&) = delete;

    Interface* operator->() const { return object_; }
    Interface* get() const { return object_; }
    // Where a creating or querying call puts the reference; only on an empty owner.
    void** receive() { return reinterpret_cast<void**> (&object_); }
    // The same for a call that gives the interface's own type.
    Interface** address() { return &object_; }

private:
    Interface* object_ = nullptr;
};
