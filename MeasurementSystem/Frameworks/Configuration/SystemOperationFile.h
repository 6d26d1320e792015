#ifndef FRAMEWORKS_CONFIGURATION_SYSTEMOPERATIONFILE_H
#define FRAMEWORKS_CONFIGURATION_SYSTEMOPERATIONFILE_H

#include "Frameworks/Configuration/ConfigurationBase.h"
#include "Frameworks/Utilities/StdString.h"

// The run counters (cycles and hours) in the operation file and its identical backup. One process-wide
// instance, used by the device monitor's thread only; it survives resets of the threads.
//
// Loading takes the first usable of: the primary file, the backup, the built-in default; a file is
// usable when it is well formed and has ROOT_ANALYZER with a readable SYSTEM_INFO. The default is not
// taken while either file holds a well-formed document of another shape: the instance is then not made
// (logged), and the files stay as they are. Saving writes the primary and then the backup, each flushed
// to the storage before the next is touched, so that a power loss at any moment leaves at least one
// whole file with the new or the previous counts.
class SystemOperationFile : public ConfigurationBase
{
public:
    static constexpr const char* kPrimaryPath = "/var/log/vetra/data/analyzer.op.xml";
    static constexpr const char* kBackupPath = "/var/log/vetra/data/analyzer.op.backup.xml";
    static constexpr const char* kSectionName = "SYSTEM_INFO";
    // Used when neither file can be loaded; it reaches the disk with the next Save.
    static const char* const kDefaultDocument;

    // The instance, created on first use; null when it cannot be made ready (the next call tries again).
    static SystemOperationFile* GetInstance();

    SystemOperationFile();
    // Nulls the instance: deleting it makes the next GetInstance load the files again.
    ~SystemOperationFile() override;

    bool LoadDocument();
    bool EnterRoot();

    // Empty when SYSTEM_INFO has no item of that name.
    StdString GetItemValue(const StdString& name) const;
    // Updates the item and writes it into the document (not saved); false when there is no such item or
    // the document could not take it.
    bool SetItemValue(const StdString& name, const StdString& value);
    bool IncrementUIntItem(const StdString& name, int delta);
    // Stored with two decimals.
    bool IncrementFloatItem(const StdString& name, double delta);
    // Whether the backup, written last, holds the counts; it is written even when the primary failed,
    // which is logged.
    bool Save();

private:
    // Whether the document now loaded has the root and a readable section.
    bool ReadSection();

    static SystemOperationFile* s_instance;
    static bool s_status;
};

#endif
