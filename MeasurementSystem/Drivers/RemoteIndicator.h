#ifndef DRIVERS_REMOTEINDICATOR_H
#define DRIVERS_REMOTEINDICATOR_H

#include <memory>

#include "Drivers/GPIO.h"
#include "Drivers/Speaker.h"
#include "Frameworks/Utilities/StdString.h"

// The keys of the remote indicator's configuration section.
struct RemoteIndicatorSettings
{
    StdString AlertFileName;
    StdString AlarmFileName;
    int AlertFileGapBetweenPlay = 0;  // microseconds
    int AlarmFileGapBetweenPlay = 0;  // microseconds
    float LoopCurrentSenseResistance = 0.0F;
    float LoopVoltageAmpGain = 0.0F;
    float BlueLEDForwardVoltageDrop = 0.0F;
    float CableResistancePerFoot = 0.0F;
};

// The remote indicator lamp: six LEDs on port D, two groups of blue, amber and red (one for the
// analyzer, one for the water), and the alert and alarm sounds of its colour codes. It checks its LEDs
// and estimates its cable length through the analog multiplexer. Failures are logged for
// RemoteIndicatorControl, which owns the one lamp of the analyzer and uses it from its thread only.
//
// Colour codes 0-9 (see the table in the source); LEDs 0-5 of the single-LED operations are blue, amber
// and red analyzer, then blue, amber and red water.
class RemoteIndicator : public Speaker
{
public:
    // Sound files are played from here; a name from the settings or a message is a plain file name in it.
    static constexpr const char* kSoundDirectory = "/usr/share/vetra/bin/";
    static constexpr int kLedCount = 6;

    RemoteIndicator();
    // Releases the lines, then stops the sound.
    ~RemoteIndicator();

    // Unmutes and sets the volume, then claims the six lines as outputs (taking over lines that an
    // earlier run left exported).
    bool Init(const RemoteIndicatorSettings& settings);
    // The previous code's sound always ends; then the code's LEDs are lit and its sound starts.
    bool SetLEDColors(int code);
    // Exactly that LED on (none for a number outside 0-5); the code and the sound are left alone.
    bool SetSingleLED(int led);
    // Lights the LED alone, senses it through the multiplexer, then shows the code again.
    bool LEDIsGood(int led);
    // True when more than two of the six LEDs are good.
    bool TestLEDs();
    // From the loop current and voltage with both blue LEDs lit; the code is shown again afterwards.
    bool CalculateCableLength(float& feet);
    // False for a name that is not a plain file name of the sound directory (empty, ".", "..", or
    // holding a "/"), without playing.
    bool PlayAudio(const StdString& fileName, int gapMicroseconds);
    void StopAudio();
    // The current code's sound from its start; false when the code has none.
    bool RestartAudio();

    bool IsValid() const { return m_valid; }
    int GetColorCode() const { return m_colorCode; }
    const StdString& GetSoundFile() const { return m_soundFile; }

private:
    // Writes the six lines in field order, LED n at bit n of levels; stops at the first failure.
    bool WriteLeds(unsigned levels);

    bool m_valid = false;
    // Shown after Init, before the first code: the normal colours.
    int m_colorCode = 1;
    StdString m_soundFile;
    int m_soundGap = 0;
    RemoteIndicatorSettings m_settings;
    std::unique_ptr<GPIO> m_amberAnalyzerLed;  // PD16
    std::unique_ptr<GPIO> m_blueWaterLed;      // PD18
    std::unique_ptr<GPIO> m_redWaterLed;       // PD20
    std::unique_ptr<GPIO> m_blueAnalyzerLed;   // PD17
    std::unique_ptr<GPIO> m_amberWaterLed;     // PD19
    std::unique_ptr<GPIO> m_redAnalyzerLed;    // PD21

    struct Wiring;
};

#endif
