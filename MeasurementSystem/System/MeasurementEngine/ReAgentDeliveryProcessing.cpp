#include "System/MeasurementEngine/ReAgentDeliveryProcessing.h"

#include <cmath>
#include <limits>

#include "Drivers/Delay.h"
#include "Drivers/HomeSensor.h"
#include "Drivers/StepperDriverMotor.h"
#include "Frameworks/Configuration/MeasurementStep.h"
#include "Frameworks/Messaging/MessageController.h"

namespace
{
// 1600 steps per revolution.
constexpr double kStepsPerDegree = 4.444444444444445;
constexpr float kMoveDutyCycle = 50.0F;
constexpr int kHomeCurrentLevel = 7;
constexpr int kHomePasses = 3;
// Time-outs of the search, as angles turned at the search speed.
constexpr double kLeaveActiveDegrees = 390.0;
constexpr double kFindActiveDegrees = 60.0;
constexpr double kPastHomeDegrees = 5.0;

void LogError(const char* text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::MeasurementEngine);
}

// A time-out in ms, saturating instead of overflowing (the sensor clamps it to its own range).
int ToMilliseconds(double value)
{
    if (!(value > 0.0))
    {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
    {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

// A value in ms or Hz as an unsigned integer, saturating instead of overflowing.
unsigned ToUnsigned(double value)
{
    if (!(value > 0.0))
    {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<unsigned>::max()))
    {
        return std::numeric_limits<unsigned>::max();
    }
    return static_cast<unsigned>(value);
}

// A negative angle is configured nonsense; it counts as 0.
float NonNegative(float angle)
{
    return angle > 0.0F ? angle : 0.0F;
}
}  // namespace

ReAgentDeliveryProcessing::ReAgentDeliveryProcessing()
    : StepDeviceThread("ReAgentDeliveryProcessing")
{
}

int ReAgentDeliveryProcessing::Exit()
{
    m_step = nullptr;
    return StepDeviceThread::Exit();
}

bool ReAgentDeliveryProcessing::StepNeedsDevice(const MeasurementStep& step) const
{
    return step.GetMotorSpeed() != 0;
}

double ReAgentDeliveryProcessing::GetForwardAngle(double current, double target)
{
    if (current <= target)
    {
        return target - current;
    }
    return target + 360.0 - current;
}

unsigned ReAgentDeliveryProcessing::CalculateMotorTurnTime(float angle, unsigned duration, unsigned speed)
{
    angle = NonNegative(angle);
    float time = 0.0F;
    // The whole part of the angle against the speed, without converting an angle too large for unsigned.
    if (std::floor(static_cast<double>(angle)) < static_cast<double>(speed))
    {
        if (angle >= 1.0F)
        {
            time = 1000.0F / (static_cast<float>(speed) / angle);
        }
    }
    else if (speed != 0)
    {
        time = std::trunc(1000.0F * angle / static_cast<float>(speed));
    }
    const float limit = static_cast<float>(duration);
    return ToUnsigned(static_cast<double>(time < limit ? time : limit));
}

void ReAgentDeliveryProcessing::PerformReAgentProcessing()
{
    const float target = NonNegative(m_step->GetMotorAngle());
    const double delta = GetForwardAngle(m_currentAngle, target);
    const int duration = m_step->GetDuration();
    const unsigned time =
        CalculateMotorTurnTime(target, duration > 0 ? static_cast<unsigned>(duration) : 0U, m_step->GetMotorSpeed());
    if (time == 0)
    {
        LogError("ReAgentDeliveryProcessing::PerformReAgentProcessing Unable to perform ReAgend Processing due to "
                 "invalid Motor Turn Time");
        return;
    }
    if (m_step->GetFindStartPosition())
    {
        FindHomePosition(static_cast<double>(m_step->GetMotorSpeed()));
        m_currentAngle = 0.0;
        return;
    }
    m_currentAngle = target;
    m_motor->MoveAngle(static_cast<float>(delta), kMoveDutyCycle, time, false);
}

bool ReAgentDeliveryProcessing::FindHomePosition(double speed)
{
    HomeSensor sensor;
    if (m_motor == nullptr)
    {
        LogError("ReAgentDeliveryProcessing::FindHomePosition Unable to find Home position due to unavailable device "
                 "object");
        return false;
    }
    if (!(speed > 0.0))
    {
        // Every time-out below divides by the speed, and a still pump can never reach the flag.
        LogError("ReAgentDeliveryProcessing::FindHomePosition Unable to find Home position due to invalid speed");
        return false;
    }
    const unsigned stepRate = ToUnsigned(speed * kStepsPerDegree);
    bool running = m_motor->Start(kMoveDutyCycle, static_cast<float>(stepRate), kHomeCurrentLevel);
    bool found = false;
    // A stop of the driver waits (a reset, the end of the program) abandons the search: the motor is
    // stopped as after a failed one, without its texts.
    for (int pass = 0; pass < kHomePasses && !found && !DelaysStopped(); ++pass)
    {
        if (sensor.IsActive())
        {
            if (!sensor.WaitStopPosition(ToMilliseconds(kLeaveActiveDegrees / speed * 1000.0)))
            {
                if (!DelaysStopped())
                {
                    LogError("ReAgentDeliveryProcessing::FindHomePosition Failed to find Home position");
                }
                break;
            }
        }
        else
        {
            found = sensor.WaitActive(ToMilliseconds(kFindActiveDegrees / speed * 1000.0));
            // A motor stopped by an earlier pass has released its locks; stopping it again would not.
            if (running)
            {
                m_motor->Stop();
                m_motor->Brake();
                running = false;
            }
        }
    }
    if (found)
    {
        m_motor->MoveAngle(static_cast<float>(kPastHomeDegrees), kMoveDutyCycle,
                           ToUnsigned(kPastHomeDegrees / speed * 1000.0), false);
        return true;
    }
    if (running)
    {
        m_motor->Stop();
        m_motor->Brake();
    }
    if (!DelaysStopped())
    {
        LogError("ReAgentDeliveryProcessing::FindHomePosition Unable to find Home position");
    }
    return false;
}
