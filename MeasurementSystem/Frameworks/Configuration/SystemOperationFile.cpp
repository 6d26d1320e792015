/*
 * Keeps the run counters in an in-memory XML document that is loaded from disk once, edited item
 * by item and written back on request. GetInstance constructs the object, and the constructor
 * loads at once and leaves the outcome in the static s_status, which also gates Save. An increment
 * reads the item's text, does the arithmetic and passes new text to SetItemValue, which changes
 * the document but not the files. Counts therefore outlast the process only after a Save.
 */
#include "Frameworks/Configuration/SystemOperationFile.h"

#include <algorithm>
#include <climits>

#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Utilities/XMLDocument.h"
#include "Platform/Platform.h"

SystemOperationFile* SystemOperationFile::s_instance = nullptr;
bool SystemOperationFile::s_status = false;

// Needs the same ROOT_ANALYZER and SYSTEM_INFO that EnterRoot and ReadSection look for:
// LoadDocument puts this text through the same check as a file. The increments find their counters
// by the name attributes, so an item left out here cannot be counted on a fresh system.
const char* const SystemOperationFile::kDefaultDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<ROOT_ANALYZER>\n"
    "<SYSTEM_INFO>\n"
    "<INFO_ITEM name=\"SerialNumber\" type=\"string\" value=\"123456789\" description=\"analyzer serial number\" "
    "unitOfMeasure=\"N/A\" />\n"
    "<INFO_ITEM name=\"TubingRunCycles\" type=\"uint\" value=\"0\" description=\"tubing operation cycles\" "
    "unitOfMeasure=\"cycles\" />\n"
    "<INFO_ITEM name=\"ColorimeterRunCycles\" type=\"uint\" value=\"0\" description=\"measurement chamber "
    "operation cycles\" unitOfMeasure=\"cycles\" />\n"
    "<INFO_ITEM name=\"ElectronicsRunHours\" type=\"float\" value=\"0\" description=\"electronic hardware "
    "operation hours\" unitOfMeasure=\"hours\" />\n"
    "<INFO_ITEM name=\"SampleConditioningRunCycles\" type=\"uint\" value=\"0\" description=\"sample conditioning "
    "subsystem operation cycles\" unitOfMeasure=\"cycles\" />\n"
    "<INFO_ITEM name=\"ReagentDeliveryRunCycles\" type=\"uint\" value=\"0\" description=\"reagent delivery "
    "subsystem operation cycles\" unitOfMeasure=\"cycles\" />\n"
    "<INFO_ITEM name=\"RemoteIndicatorRunHours\" type=\"float\" value=\"0\" description=\"remote indicator "
    "operation hours\" unitOfMeasure=\"hours\" />\n"
    "</SYSTEM_INFO>\n"
    "</ROOT_ANALYZER>\n";

SystemOperationFile* SystemOperationFile::GetInstance()
{
    // No lock guards this check, so it relies on all calls coming from one thread.
    if (s_instance == nullptr)
    {
        s_instance = new SystemOperationFile;
        if (!s_status)
        {
            // The destructor sets s_instance to null, so the return below gives null rather than a
            // dangling pointer, and the next call starts afresh.
            delete s_instance;
        }
    }
    return s_instance;
}

SystemOperationFile::SystemOperationFile()
{
    m_document = new XMLDocument;
    // A constructor cannot return a result, so the static carries it to GetInstance.
    s_status = LoadDocument();
}

SystemOperationFile::~SystemOperationFile()
{
    delete m_document;
    m_document = nullptr;
    // Only the shared object may clear the pointer; deleting another one must leave it alone.
    if (s_instance == this)
    {
        s_instance = nullptr;
    }
    s_status = false;
}

bool SystemOperationFile::LoadDocument()
{
    // A primary without the root or the section falls back to a usable backup like a broken one does:
    // the backup's counts go on rather than none at all.
    bool otherDocument = false;
    for (const char* path : {kPrimaryPath, kBackupPath})
    {
        if (!m_document->Load(Platform::Path(path)))
        {
            // A file that cannot be loaded does not set otherDocument, so when neither loads the
            // default may be used.
            continue;
        }
        if (ReadSection())
        {
            return true;
        }
        otherDocument = true;
        MessageController::LogMessage("SystemOperationFile::LoadDocument  \"" + Platform::Path(path) +
                                          "\" has no ROOT_ANALYZER with a readable SYSTEM_INFO",
                                      ERROR_LOG_LEVEL, Controller::DeviceMonitor);
    }
    // The default would overwrite that document, and any counts in it, at the next save.
    if (otherDocument)
    {
        MessageController::LogMessage("SystemOperationFile::LoadDocument  The run counters are not updated until "
                                      "the operation file is repaired",
                                      ERROR_LOG_LEVEL, Controller::DeviceMonitor);
        return false;
    }
    return m_document->SetDoc(kDefaultDocument) && ReadSection();
}

bool SystemOperationFile::ReadSection()
{
    if (!m_document->IsWellFormed() || !EnterRoot())
    {
        // The section can only be looked up from inside the root, so EnterRoot has to succeed
        // before GetXML is tried.
        return false;
    }
    m_document->ResetMainPos();
    return GetXML(kSectionName);
}

bool SystemOperationFile::EnterRoot()
{
    // Starting from the top makes the call independent of where earlier reads left the document's
    // position.
    m_document->ResetPos();
    return m_document->FindElem("ROOT_ANALYZER") && m_document->IntoElem();
}

StdString SystemOperationFile::GetItemValue(const StdString& name) const
{
    const ItemInfoElement* item = GetItem(name);
    return item == nullptr ? StdString() : item->GetValue();
}

bool SystemOperationFile::SetItemValue(const StdString& name, const StdString& value)
{
    ItemInfoElement* item = GetItem(name);
    if (item == nullptr)
    {
        return false;
    }
    // The item in memory changes first; SetXML then carries it into the document, which is what
    // Save writes.
    item->SetValue(value);
    return SetXML(kSectionName, item);
}

bool SystemOperationFile::IncrementUIntItem(const StdString& name, int delta)
{
    // A counter at the top of the range stays there rather than overflowing.
    long long sum = static_cast<long long>(GetItemValue(name).ToInt()) + delta;
    // The limits are those of int, although the items are typed uint. The sum is formed in long
    // long so that it can pass them before being cut: 2147483640 + 10 gives 2147483650, stored as
    // 2147483647.
    sum = std::min<long long>(std::max<long long>(sum, INT_MIN), INT_MAX);
    StdString text;
    text.Format("%d", static_cast<int>(sum));
    return SetItemValue(name, text);
}

bool SystemOperationFile::IncrementFloatItem(const StdString& name, double delta)
{
    StdString text;
    // Rounding happens at each call, so an increment under half a hundredth leaves the text
    // unchanged: 1.25 + 0.004 is stored as 1.25.
    text.Format("%.2f", GetItemValue(name).ToDouble() + delta);
    return SetItemValue(name, text);
}

bool SystemOperationFile::Save()
{
    if (!s_status || m_document == nullptr)
    {
        return false;
    }
    // In this order, each flushed before the next is opened: one of the two is always whole.
    const StdString primary = Platform::Path(kPrimaryPath);
    if (!m_document->Save(primary))
    {
        // A primary left whole with older counts is what the next start loads.
        MessageController::LogMessage("SystemOperationFile::Save  Unable to save \"" + primary + "\"", ERROR_LOG_LEVEL,
                                      Controller::DeviceMonitor);
    }
    return m_document->Save(Platform::Path(kBackupPath));
}
