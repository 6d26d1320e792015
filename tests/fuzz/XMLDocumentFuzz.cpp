#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Frameworks/Configuration/ConfigurationBase.h"
#include "Frameworks/Configuration/StepDefinition.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/XMLDocument.h"

namespace
{
// Visits every element depth first with the cursor alone, as the configuration readers move.
void Walk(XMLDocument& document)
{
    document.ResetPos();
    int depth = 0;
    for (int steps = 0; steps < 100000; ++steps)
    {
        if (document.FindElem())
        {
            document.GetTagName();
            document.GetAttrib("name");
            document.GetAttrib("value");
            if (document.IntoElem())
            {
                ++depth;
            }
        }
        else if (depth > 0 && document.OutOfElem())
        {
            --depth;
        }
        else
        {
            break;
        }
    }
}

// What the analyzer writes must read back the same: the operation file is saved from this text.
void CheckRoundTrip(const XMLDocument& document)
{
    const StdString text = document.GetDoc();
    XMLDocument again;
    if (!again.SetDoc(text) || again.GetDoc() != text)
    {
        std::fprintf(stderr, "round trip failed for:\n%s\n", text.c_str());
        std::abort();
    }
}

const std::string& ScratchPath()
{
    static const std::string path = "/tmp/XMLDocumentFuzz-" + std::to_string(::getpid()) + ".xml";
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const StdString text(std::string(reinterpret_cast<const char*>(data), size));

    XMLDocument document;
    if (!document.SetDoc(text))
    {
        return 0;
    }
    Walk(document);
    CheckRoundTrip(document);

    // Writing an item as the operation file does keeps the document readable.
    ItemInfoElement item;
    item.SetName(StdString(text.substr(0, 16)));
    item.SetValue(StdString(text.substr(text.size() / 2, 16)));
    ConfigurationBase section;
    section.SetDocument(&document);
    section.SetXML("SYSTEM_INFO", &item);
    CheckRoundTrip(document);

    // The configuration parser, from a file as at a system start.
    if (text.WriteFile(ScratchPath()) == text.Length())
    {
        SystemConfigurationFile file;
        if (file.LoadFile(ScratchPath()) && file.GetXML() && file.GetMeasurementEngineConfigInfo() != nullptr)
        {
            StepDefinition steps;
            steps.Build(file.GetMeasurementEngineConfigInfo()->GetMeasurementSteps());
        }
        ::unlink(ScratchPath().c_str());
    }
    return 0;
}
