#ifndef TESTS_UNIT_SUPPORT_STREAMCAPTURE_H
#define TESTS_UNIT_SUPPORT_STREAMCAPTURE_H

#include <unistd.h>

#include <memory>
#include <string>

class TempRoot;

// Sends everything written to a descriptor (stdout, stderr), by this process and the children it starts,
// to a file while it lives.
//
// A failed assertion ends every capture before the failure is printed, so that the failure shows where
// the test's output shows; what was captured until then can still be read. Captures of one descriptor
// end in the reverse order of their start.
class StreamCapture
{
public:
    // Into path, or into a temporary file of its own when path is empty.
    explicit StreamCapture(int descriptor, const std::string& path = std::string());
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    // Gives the descriptor back; what was captured stays readable.
    void End();
    // Everything captured so far.
    std::string Text() const;

    // Ends every capture, the latest first: what a failure does.
    static void EndAll();

private:
    // The lock of the captures held.
    void EndLocked();

    std::unique_ptr<TempRoot> m_folder;
    std::string m_path;
    int m_descriptor;
    // The descriptor as it was, -1 once given back.
    int m_saved;
};

#endif
