/*
 * Checks the records that travel inside the data messages: how they print their time, limit their
 * values, copy themselves and write themselves into an XML document. The document is attached by
 * pointer and stays outside the record, so assignment and copy construction treat it differently
 * from the measured values. Writing needs an attached document whose cursor stands inside an
 * element, and the records then appear there in the order they were written.
 */
#include <gtest/gtest.h>

#include <string>

#include "Frameworks/Utilities/AdcStatusInfo.h"
#include "Frameworks/Utilities/DetectorInformation.h"
#include "Frameworks/Utilities/LogInfo.h"
#include "Frameworks/Utilities/MeasurementResults.h"
#include "Frameworks/Utilities/MeasurementStatusInfo.h"
#include "Frameworks/Utilities/XMLDocument.h"

// The records that the data messages carry. Tests run with TZ=UTC.
namespace
{
TimeInfo RecordTime(time_t seconds, long nanoseconds)
{
    TimeInfo time;
    time.SetTime(timespec{seconds, nanoseconds});
    return time;
}

TEST(InformationRecords, LogAndStatusLinesCarryTheTimeToTheNanosecond)
{
    LogInfo log;
    log.SetText("Ready");
    log.SetTime(RecordTime(1356958799, 5));
    // The fraction is padded to nine digits, so 5 nanoseconds print as .000000005 and not as .5.
    EXPECT_EQ("UTC 2012-12-31 12:59:59.000000005 :: Ready", log.ToString());

    MeasurementStatusInfo status;
    status.SetText("Priming");
    status.SetTime(RecordTime(1356958799, 123456789));
    EXPECT_EQ("UTC 2012-12-31 12:59:59.123456789 :: Priming", status.ToString());
}

TEST(InformationRecords, AdcStatusValuesAreKeptWithinTheirRanges)
{
    AdcStatusInfo info;
    info.SetSampleCount(300);
    info.SetChannel(70000);
    info.SetFloatValue(-1.5F);
    // Values outside the range are moved to the nearest limit, not wrapped: 300 becomes 255, where
    // cutting to a byte would give 44. The limits themselves pass unchanged, as the second half
    // shows.
    EXPECT_EQ(255u, info.GetSampleCount());
    EXPECT_EQ(65535, info.GetChannel());
    EXPECT_EQ(0.0F, info.GetFloatValue());
    info.SetSampleCount(255);
    info.SetChannel(65535);
    EXPECT_EQ(255u, info.GetSampleCount());
    EXPECT_EQ(65535, info.GetChannel());
}

TEST(InformationRecords, AssigningAdcStatusReplacesTheSamples)
{
    AdcStatusInfo three;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(three.AddSample(10, static_cast<uint32_t>(i), 100 + i));
    }
    three.SetChannel(4);
    AdcStatusInfo five;
    for (int i = 0; i < 5; ++i)
    {
        five.AddSample(20, 0, i);
    }
    // The target holds more samples than the source, so leftovers would show: the result must be 3
    // samples, not 5 or 8.
    five = three;
    ASSERT_EQ(3u, five.GetSamples().size());
    int expected = 100;
    for (const AdcSample& sample : five.GetSamples())
    {
        EXPECT_EQ(expected++, sample.value);
    }
    EXPECT_EQ(4, five.GetChannel());
    // Assigning a record to itself must not clear the samples before they are copied.
    const AdcStatusInfo& same = five;
    five = same;
    EXPECT_EQ(3u, five.GetSamples().size());
}

TEST(InformationRecords, ANewResultIsTheUncomputedOneAndAssignmentKeepsTheDocument)
{
    const MeasurementResults fresh;
    EXPECT_EQ(99999.9, fresh.GetChlorine());
    EXPECT_EQ(0.0, fresh.GetAbsorbance());
    EXPECT_EQ(0.0, fresh.GetTransmittance());
    EXPECT_EQ(0.0, fresh.GetDarkCount());
    EXPECT_EQ(0.0, fresh.GetReferenceCount());
    EXPECT_EQ(0.0, fresh.GetSampleCount());
    EXPECT_EQ(0, fresh.GetIndex());

    XMLDocument document;
    MeasurementResults withDocument;
    withDocument.SetDocument(&document);
    MeasurementResults computed;
    computed.SetChlorine(1.25);
    computed.SetIndex(4);
    // Assignment takes the values but leaves the target's document pointer alone; computed has
    // none attached, so copying it would detach withDocument. Copy construction below does take
    // the pointer over.
    withDocument = computed;
    EXPECT_EQ(&document, withDocument.GetDocument());
    EXPECT_EQ(1.25, withDocument.GetChlorine());
    EXPECT_EQ(4, withDocument.GetIndex());
    const MeasurementResults copied(withDocument);
    EXPECT_EQ(&document, copied.GetDocument());
}

TEST(InformationRecords, RecordsWriteThemselvesIntoTheirDocument)
{
    LogInfo log;
    MeasurementResults results;
    // Without a document there is nowhere to write, and SetXML reports that by returning false.
    EXPECT_FALSE(log.SetXML());
    EXPECT_FALSE(results.SetXML());

    XMLDocument document;
    ASSERT_TRUE(document.SetDoc("<ROOT/>"));
    ASSERT_TRUE(document.FindElem("ROOT"));
    ASSERT_TRUE(document.IntoElem());
    log.SetDocument(&document);
    log.SetText("a < b");
    log.SetTime(RecordTime(0, 7));
    EXPECT_TRUE(log.SetXML());
    results.SetDocument(&document);
    results.SetChlorine(2.5);
    results.SetIndex(9);
    results.SetTime(RecordTime(60, 0));
    EXPECT_TRUE(results.SetXML());

    // Writing moved the cursor to the end, and FindElem searches forward only, so the check starts
    // again from the top.
    document.ResetPos();
    ASSERT_TRUE(document.FindElem("ROOT"));
    ASSERT_TRUE(document.IntoElem());
    ASSERT_TRUE(document.FindElem("LOG_INFO"));
    EXPECT_EQ("logInfo", document.GetAttrib("type"));
    EXPECT_EQ("a < b", document.GetAttrib("value"));
    EXPECT_EQ("UTC 1970-01-01 00:00:00.000000007", document.GetAttrib("time"));
    ASSERT_TRUE(document.FindElem("MEASUREMENT"));
    EXPECT_EQ("chlorineMeasurement", document.GetAttrib("type"));
    // Compared as a number, so the count of printed decimals does not matter.
    EXPECT_EQ(2.5, StdString(document.GetAttrib("value")).ToDouble());
    EXPECT_EQ("9", document.GetAttrib("index"));
    EXPECT_EQ("UTC 1970-01-01 00:01:00.000000000", document.GetAttrib("time"));
}

TEST(InformationRecords, ReadingsAndTextsAreStampedWhenMade)
{
    // The two times enclose the construction of both records, so a stamp left at zero would fail
    // the lower bound.
    const TimeInfo before;
    const DetectorInformation reading;
    const LogInfo log;
    const TimeInfo after;
    EXPECT_LE(before, reading.GetTime());
    EXPECT_GE(after, reading.GetTime());
    EXPECT_LE(before, log.GetTime());
    EXPECT_TRUE(log.GetText().empty());
}
}  // namespace
