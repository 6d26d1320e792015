#ifndef DRIVERS_STEPPERDRIVERMOTOR_H
#define DRIVERS_STEPPERDRIVERMOTOR_H

#include <semaphore.h>

#include <atomic>
#include <thread>

#include "Drivers/StepperDriverBase.h"

// The reagent pump's motor: a stepper driver with three current-limit lines (level 0-7; moves run at
// 7, a braked motor rests at 0) and a lock of its own, held from the start of a move to Brake. Lock
// order: this motor's lock, then the channel's.
class StepperDriverMotor : public StepperDriverBase
{
public:
    explicit StepperDriverMotor(int pwmChannel);
    ~StepperDriverMotor();

    void InitCurrentLimitPins(int port0, int pin0, int port1, int pin1, int port2, int pin2, int level);
    bool SetCurrentLimit(int level);
    // Runs until Stop (PWM off, driver disabled, channel released) and Brake (motor lock released).
    bool Start(float dutyCycle, float frequency, int level);
    bool Brake();
    // Turns angle degrees in ms at 1600 steps per turn, then brakes.
    bool MoveAngle(float angle, float dutyCycle, unsigned int ms, bool busy);

private:
    bool LockMotor();
    bool UnlockMotor();

    sem_t m_motorLock;
    bool m_lockReady = false;
    std::unique_ptr<GPIO> m_currentLimit0;
    std::unique_ptr<GPIO> m_currentLimit1;
    std::unique_ptr<GPIO> m_currentLimit2;
    // Whether, and for which thread, this object holds its lock: Brake releases only what was taken,
    // and a thread that holds it does not wait for itself.
    std::atomic<bool> m_holdsMotor{false};
    std::atomic<std::thread::id> m_motorHolder{};
};

#endif
