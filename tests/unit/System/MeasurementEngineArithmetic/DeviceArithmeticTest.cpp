#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "System/MeasurementEngine/MeasurementLEDController.h"
#include "System/MeasurementEngine/ReAgentDeliveryProcessing.h"

namespace
{
TEST(ReAgentDeliveryProcessing, ThePumpOnlyTurnsForward)
{
    struct Case
    {
        double current, target, forward;
    };
    const Case cases[] = {{300, 30, 90}, {30, 300, 270}, {90, 90, 0}, {0, 360, 360}, {359.5, 0.5, 1}};
    for (const Case& c : cases)
    {
        EXPECT_DOUBLE_EQ(c.forward, ReAgentDeliveryProcessing::GetForwardAngle(c.current, c.target))
            << c.current << " -> " << c.target;
    }
}

TEST(ReAgentDeliveryProcessing, TurnTimeIsTheAngleAtTheSpeedBoundedByTheDuration)
{
    struct Case
    {
        float angle;
        unsigned duration;
        unsigned speed;
        unsigned time;
    };
    const Case cases[] = {
        {360, 5000, 200, 1800},
        {360, 1000, 200, 1000},   // bounded by the step
        {0.5F, 1000, 200, 0},     // below a degree
        {90, 1000, 0, 0},         // no speed
        {90, 1000, 360, 250},     // angle below the speed
        {1, 1000, 3, 333},
        {200, 5000, 200, 1000},   // angle equal to the speed
        {199.5F, 5000, 200, 997},
        {-90, 1000, 360, 0},      // a negative angle counts as 0
        {1e12F, 3000, 1, 3000},   // too large for an unsigned: the duration bounds it
        {90, 0, 360, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.time, ReAgentDeliveryProcessing::CalculateMotorTurnTime(c.angle, c.duration, c.speed))
            << c.angle << " deg, " << c.duration << " ms, " << c.speed << " deg/s";
    }
}

TEST(MeasurementLEDController, EstimateScalesTheDutyToTheTarget)
{
    struct Case
    {
        double reference, duty, dark, target, estimate;
    };
    const Case cases[] = {
        {4000000, 50, 0, 2000000, 25},
        {800000, 50, 0, 2000000, 100},     // 125 clamped
        {1000, 50, 2000, 2000000, 100},    // reference not above dark
        {2001000, 50, 1000, 2000000, 49.975},
        {2000000, 10, 1000, 500, 0},       // target below dark: clamped at 0
    };
    for (const Case& c : cases)
    {
        EXPECT_DOUBLE_EQ(c.estimate,
                         MeasurementLEDController::EstimateDutyCycle(c.reference, c.duty, c.dark, c.target));
    }
}

TEST(MeasurementLEDController, SearchStepsTheDutyIntoTheBand)
{
    struct Case
    {
        const char* name;
        double start;
        double step;
        double dark;             // the level at 0 %
        double levelPerPercent;  // and its growth with the duty
        std::vector<double> trials;
        double result;
    };
    const Case cases[] = {
        {"inside the band at once", 50, 2, 0, 40000, {50}, 50},
        {"down into the band", 50, 2, 0, 60000, {50, 48, 46, 44, 42, 40}, 40},
        {"too bright even at 0", 1, 2, 3000000, 1000, {1, -1}, 0},
        {"too dark even at 100", 99, 2, 1000, 1, {99, 101}, 100},
        {"upper band edge included", 50, 2, 0, 50000, {50}, 50},   // 2500000 = target + 25 %
        {"lower band edge included", 50, 2, 0, 30000, {50}, 50},   // 1500000 = target - 25 %
        {"a step of 0 is no search", 50, 0, 0, 60000, {50}, 50},
        {"a negative step is no search", 50, -2, 0, 60000, {50}, 50},
    };
    for (const Case& c : cases)
    {
        std::vector<double> trials;
        double level = 0.0;
        const std::optional<double> result = MeasurementLEDController::SearchDutyCycle(
            c.start, 2000000, 25, c.step,
            [&](double duty) {
                trials.push_back(duty);
                // The PWM runs a trial outside 0..100 at the nearer bound.
                const double applied = duty < 0 ? 0 : (duty > 100 ? 100 : duty);
                return c.dark + applied * c.levelPerPercent;
            },
            level);
        EXPECT_EQ(c.trials, trials) << c.name;
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_DOUBLE_EQ(c.result, *result) << c.name;
    }
}

TEST(MeasurementLEDController, ATooBrightLedThatTurnsTooDarkSearchesUpAgain)
{
    // 0 % too bright is impossible on the instrument, but a level that falls below the band on the way down
    // must start the upward phase: 30 too bright, 28 too dark, back up to 30 and done.
    std::vector<double> trials;
    double level = 0.0;
    const std::optional<double> result = MeasurementLEDController::SearchDutyCycle(
        30, 2000000, 25, 2,
        [&](double duty) {
            trials.push_back(duty);
            return trials.size() == 1 ? 3000000.0 : (trials.size() == 2 ? 1000000.0 : 2000000.0);
        },
        level);
    EXPECT_EQ((std::vector<double>{30, 28, 30}), trials);
    ASSERT_TRUE(result.has_value());
    EXPECT_DOUBLE_EQ(30, *result);
    EXPECT_DOUBLE_EQ(2000000, level);
}

TEST(MeasurementLEDController, ATrialCutShortEndsTheSearchWithoutAResult)
{
    struct Case
    {
        const char* name;
        double level;  // at every duty
        size_t cut;    // the trial that is cut short, counted from 1
        std::vector<double> trials;
    };
    const Case cases[] = {
        {"the first trial", 1000, 1, {50}},
        {"on the way down", 3000000, 3, {50, 48, 46}},
        {"on the way up", 1000, 2, {50, 52}},
    };
    for (const Case& c : cases)
    {
        std::vector<double> trials;
        double level = 0.0;
        const std::optional<double> result = MeasurementLEDController::SearchDutyCycle(
            50, 2000000, 25, 2,
            [&](double duty) -> std::optional<double> {
                trials.push_back(duty);
                if (trials.size() == c.cut)
                {
                    return std::nullopt;
                }
                return c.level;
            },
            level);
        EXPECT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(c.trials, trials) << c.name;
    }
}
}  // namespace
