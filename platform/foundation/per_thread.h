#pragma once

#include <pthread.h>

#include <cstdlib>

namespace platform {

// One T per thread, made on the thread's first get() and destroyed when the thread ends.
//
// This is what a `thread_local T` with a destructor does, without its cost at start-up: the first
// use of such a variable registers the destructor under the dynamic loader's lock, so it waits
// for as long as another thread is loading a library (the network library loads beside the
// launch). A thread-specific key takes no such lock. Meant to live for the whole process, as a
// function-local static; T must be default-constructible.
template <typename T>
class PerThread {
  public:
    PerThread() {
        if (::pthread_key_create(&key_, [](void* value) { delete static_cast<T*>(value); }) != 0)
            std::abort();  // the process ran out of keys: nothing sensible is left to do
    }
    PerThread(const PerThread&) = delete;
    PerThread& operator=(const PerThread&) = delete;

    T& get() {
        if (void* value = ::pthread_getspecific(key_)) return *static_cast<T*>(value);
        T* value = new T();
        ::pthread_setspecific(key_, value);
        return *value;
    }

  private:
    pthread_key_t key_{};
};

}  // namespace platform
