#ifndef PLATFORM_SIMULATION_SIMULATEDPLATFORM_H
#define PLATFORM_SIMULATION_SIMULATEDPLATFORM_H

#include <mutex>
#include <string>

#include "Platform/LinuxPlatform.h"

// Native builds: the board's file system lives under a root folder, and what the kernel would do on a
// call is done here, synchronously inside that call. Nothing outside the root is ever opened.
class SimulatedPlatform : public LinuxPlatform
{
public:
    // Name of the environment variable that holds the root folder.
    static constexpr const char* RootVariable = "SIMULATION_ROOT";

    // Creates the parts of the board's tree that are missing under root.
    explicit SimulatedPlatform(const std::string& root);

    const std::string& GetRoot() const { return m_root; }

    // root + the path with "." and ".." resolved lexically, never above the root.
    std::string MapPath(const std::string& absolutePath) const override;

    // Mount and unmount only edit <root>/etc/mtab; the source device node must exist under the root.
    int Mount(const std::string& source, const std::string& target, const std::string& fileSystem,
              unsigned long flags, const void* data) override;
    int Unmount(const std::string& target) override;

private:
    std::string m_root;
    std::mutex m_mountLock;
};

#endif
