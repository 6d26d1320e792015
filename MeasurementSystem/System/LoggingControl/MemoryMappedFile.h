#ifndef SYSTEM_LOGGINGCONTROL_MEMORYMAPPEDFILE_H
#define SYSTEM_LOGGINGCONTROL_MEMORYMAPPEDFILE_H

#include <cstdint>

#include "Frameworks/Utilities/StdString.h"

// The journal's file mapping. Nothing is opened or mapped: the operations only consult the open flag,
// which nothing sets, and return 0.
class MemoryMappedFile
{
public:
    MemoryMappedFile();
    explicit MemoryMappedFile(int mode);
    virtual ~MemoryMappedFile() = default;

    bool IsOpen() const { return m_open != 0; }
    bool IsAvailable() const { return IsOpen(); }

    int Map();
    int Unmap();
    int Read(bool lock, bool wait);
    int Write(bool lock, bool wait);

    void SetSize(int32_t size) { m_size = size; }
    void SetOffset(int32_t offset) { m_offset = offset; }
    void SetName(const StdString& name) { m_name = name; }

    int32_t GetSize() const { return m_size; }
    int32_t GetOffset() const { return m_offset; }
    const StdString& GetName() const { return m_name; }

private:
    // Zero in both constructors: a flag read before it was set must not say "open".
    int32_t m_open = 0;
    int32_t m_size = 0;
    int32_t m_offset = 0;
    StdString m_path;
    StdString m_name;
};

#endif
