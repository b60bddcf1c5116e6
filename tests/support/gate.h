#pragma once

#include <condition_variable>
#include <mutex>

namespace pinnet::test {

// Holds answers on a server's thread until the test lets them go, so a test can look at the
// state while a request is in flight without betting on a delay.
class Gate
{
public:
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = true;
};

} // namespace pinnet::test
