/*
 * Pins the exact CSV text that the measurement, step and status messages produce. A record is
 * filled and handed to its message, and the message formats it into rows that end in CR LF and
 * start with the time as text and as a day number. The times are fixed seconds and nanoseconds, so
 * whole rows can be compared as strings. A step message gives one row per reading, the other two
 * give a single row.
 */
#include <gtest/gtest.h>

#include <string>

#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MeasurementStatusMessage.h"
#include "Frameworks/Messaging/MeasurementStepDataMessage.h"

// Tests run with TZ=UTC, so the date column is predictable.
namespace
{
TimeInfo At(time_t seconds, long nanoseconds)
{
    TimeInfo time;
    time.SetTime(timespec{seconds, nanoseconds});
    return time;
}

DetectorInformation Reading(double value, time_t seconds, long nanoseconds)
{
    DetectorInformation reading;
    reading.SetValue(value);
    reading.SetTime(At(seconds, nanoseconds));
    return reading;
}

TEST(CsvRows, HeadersNameEveryColumnAndTheVersion)
{
    // Headers need no payload, so default-made messages serve. They have one title more than the
    // rows have fields: the last one carries the version and has no value beneath it.
    EXPECT_EQ("Text Date / Time,Xcel Time,Absorbance,Chlorine,Dark Count,Reference Count,Sample Count,"
              "Measurement Index,Seconds,Nano Seconds,Version (0.2.1.19)\r\n",
              MeasurementMessage().GetCSVHeader());
    EXPECT_EQ("Text Date / Time,Xcel Time,Sample,Text Step Description,Step Index,Sample Index,Motor Angle,"
              "Motor Speed,Seconds,Nano Seconds,Version (0.2.1.19)\r\n",
              MeasurementStepDataMessage().GetCSVHeader());
    EXPECT_EQ("Text Date / Time,Xcel Time,Status Message,Seconds,Nano Seconds,Version (0.2.1.19)\r\n",
              MeasurementStatusMessage().GetCSVHeader());
}

TEST(CsvRows, AMeasurementRow)
{
    struct Case
    {
        TimeInfo time;
        double absorbance;
        double chlorine;
        int index;
        std::string row;
    };
    // The second column counts days, with time zero at 25569. 1356958799 seconds are 15705 whole
    // days and 46799 seconds, so the result is 25569 + 15705 + 46799 / 86400 = 41274.5416550926.
    // Other decimals are printed with six places, which turns 516.2117102 into 516.211710.
    const Case cases[] = {
        {At(0, 0), 0.5, 516.2117102, 3,
         "UTC 1970-01-01 00:00:00,25569.0000000000,0.500000,516.211710,1000.000000,4001000.000000,2001000.000000,3,0,0\r\n"},
        {At(1356958799, 5), 0.30103, 99999.9, 12,
         "UTC 2012-12-31 12:59:59,41274.5416550926,0.301030,99999.900000,1000.000000,4001000.000000,2001000.000000,12,"
         "1356958799,5\r\n"},
    };
    for (const Case& c : cases)
    {
        MeasurementResults results;
        results.SetTime(c.time);
        results.SetAbsorbance(c.absorbance);
        results.SetChlorine(c.chlorine);
        results.SetDarkCount(1000.0);
        results.SetReferenceCount(4001000.0);
        results.SetSampleCount(2001000.0);
        results.SetIndex(c.index);
        MeasurementMessage message;
        message.SetMeasurementResults(results);
        EXPECT_EQ(c.row, message.GetCSVRow());
    }
}

TEST(CsvRows, AStepGivesOneRowPerReadingWithItsOwnTime)
{
    StepResults results;
    results.SetReadings({Reading(812.9, 1356958799, 5), Reading(-3.7, 1356958800, 250000000),
                         Reading(1000.0, 1356958801, 500000000)});
    MeasurementStep step;
    step.SetStepIndex(7);
    step.SetMotorAngle(45.0F);
    step.SetMotorSpeed(120);
    results.SetStep(step);
    MeasurementStepDataMessage message;
    message.SetStepResults(&results);

    // Readings lose their fraction towards zero, so 812.9 gives 812 and -3.7 gives -3. Half a
    // second moves the day number but not the text time, which stays at 13:00:01 for the third
    // reading. The sample index counts from 0 within the step.
    EXPECT_EQ("UTC 2012-12-31 12:59:59,41274.5416550926,812,Reference Optical Measurement,7,0,45.0,120,1356958799,5\r\n"
              "UTC 2012-12-31 13:00:00,41274.5416695602,-3,Reference Optical Measurement,7,1,45.0,120,1356958800,"
              "250000000\r\n"
              "UTC 2012-12-31 13:00:01,41274.5416840278,1000,Reference Optical Measurement,7,2,45.0,120,1356958801,"
              "500000000\r\n",
              message.GetCSVRows());
}

TEST(CsvRows, AStepOutsideTheTableHasNoDescriptionAndAStepWithoutReadingsNoRows)
{
    StepResults results;
    MeasurementStep step;
    step.SetStepIndex(19);
    step.SetMotorAngle(90.5F);
    step.SetMotorSpeed(0);
    results.SetStep(step);
    MeasurementStepDataMessage message;
    message.SetStepResults(&results);
    EXPECT_EQ("", message.GetCSVRows());

    results.SetReadings({Reading(1.0, 0, 0)});
    // The message works on its own copy of the results, so the reading added above reaches it only
    // when the results are set again.
    message.SetStepResults(&results);
    EXPECT_EQ("UTC 1970-01-01 00:00:00,25569.0000000000,1,,19,0,90.5,0,0,0\r\n", message.GetCSVRows());
}

TEST(CsvRows, AStatusRowTrimsTheTextButDoesNotQuoteIt)
{
    struct Case
    {
        std::string text;
        std::string row;
    };
    const Case cases[] = {
        {" Priming pump ", "UTC 1970-01-01 00:00:00,25569.0000000000,Priming pump,0,0\r\n"},
        {"Step 3, verify flow", "UTC 1970-01-01 00:00:00,25569.0000000000,Step 3, verify flow,0,0\r\n"},
    };
    for (const Case& c : cases)
    {
        MeasurementStatusInfo info;
        info.SetText(c.text.c_str());
        info.SetTime(At(0, 0));
        MeasurementStatusMessage message;
        message.SetMeasurementStatusInfo(info);
        EXPECT_EQ(c.row, message.GetCSVRow());
    }
}
}  // namespace
