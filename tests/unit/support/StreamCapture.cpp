#include "support/StreamCapture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "support/TempRoot.h"

namespace
{
// The captures that hold their descriptor, in the order they started. A failure may be reported from
// any thread of the test, while the test's own thread starts or ends a capture.
std::mutex g_lock;
std::vector<StreamCapture*> g_active;

// Text still in the C library's buffers of the captured streams belongs to the capture. Only those
// streams: a flush of every stream would write, from the test's thread, a data file's row that another
// thread has put into its stream and is about to flush itself, and that thread would not learn that the
// card took only part of it.
void FlushCapturedStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
}

// Gives the descriptor of one capture back; g_lock held.
void Restore(int descriptor, int& saved)
{
    FlushCapturedStreams();
    ::dup2(saved, descriptor);
    ::close(saved);
    saved = -1;
}

// Ahead of the result printer: a failure must reach the real streams.
class CaptureEnder : public ::testing::EmptyTestEventListener
{
public:
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (result.failed())
        {
            StreamCapture::EndAll();
        }
    }
};

// Listeners hear of a failure in the order they were appended: the printer goes behind the ender (it
// stays the only printer, as a plain listener).
const bool g_enderInstalled = [] {
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    ::testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new CaptureEnder);
    if (printer != nullptr)
    {
        listeners.Append(printer);
    }
    return true;
}();
}  // namespace

StreamCapture::StreamCapture(int descriptor, const std::string& path) : m_descriptor(descriptor), m_saved(-1)
{
    if (path.empty())
    {
        m_folder = std::make_unique<TempRoot>();
        m_path = *m_folder / "/captured";
    }
    else
    {
        m_path = path;
    }
    const int file = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0)
    {
        throw std::runtime_error("cannot open " + m_path);
    }
    std::lock_guard<std::mutex> hold(g_lock);
    FlushCapturedStreams();
    m_saved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    ::dup2(file, descriptor);
    ::close(file);
    g_active.push_back(this);
}

StreamCapture::~StreamCapture()
{
    End();
}

void StreamCapture::End()
{
    std::lock_guard<std::mutex> hold(g_lock);
    EndLocked();
}

void StreamCapture::EndAll()
{
    std::lock_guard<std::mutex> hold(g_lock);
    while (!g_active.empty())
    {
        g_active.back()->EndLocked();
    }
}

void StreamCapture::EndLocked()
{
    const auto self = std::find(g_active.begin(), g_active.end(), this);
    if (self == g_active.end())
    {
        return;
    }
    // A later capture of the same descriptor holds this one's file as its saved descriptor: it ends first.
    for (auto later = g_active.end() - 1; later != self; --later)
    {
        if ((*later)->m_descriptor == m_descriptor)
        {
            Restore((*later)->m_descriptor, (*later)->m_saved);
        }
    }
    Restore(m_descriptor, m_saved);
    g_active.erase(std::remove_if(self, g_active.end(),
                                  [this](StreamCapture* capture) {
                                      return capture == this || capture->m_saved < 0;
                                  }),
                   g_active.end());
}

std::string StreamCapture::Text() const
{
    FlushCapturedStreams();
    return TempRoot::ReadText(m_path);
}
