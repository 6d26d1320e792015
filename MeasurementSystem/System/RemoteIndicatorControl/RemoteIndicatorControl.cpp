/*
 * Serves requests for a lamp with LEDs and sound: colour changes, LED tests, cable-length
 * calculation and audio playback. Initialize builds the RemoteIndicator, gives it the configured
 * settings and shows the normal colour. ProcessDataMessage then hands requests to
 * ApplyColorStatus, RunTest or ControlAudio, or calculates the cable length itself. A colour
 * request may carry just one of the two statuses, so the last accepted pair is kept in
 * m_analyzerStatus and m_waterStatus to fill in the other. Colour requests are acknowledged and
 * tests answered with their result; audio and cable-length requests get no reply.
 */
#include "System/RemoteIndicatorControl/RemoteIndicatorControl.h"

#include <new>

#include "Drivers/RemoteIndicator.h"
#include "Frameworks/Configuration/ConfigurationReader.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/RemoteIndicatorAudioControlMessage.h"
#include "Frameworks/Messaging/RemoteIndicatorControlMessage.h"
#include "Frameworks/Messaging/RemoteIndicatorTestMessage.h"
#include "System/SystemControl/SystemConfiguration.h"

namespace
{
constexpr int kStatusCount = 4;
// Marks a status pair that has no colour; ColorCode also returns it for a status outside 0 to 3.
constexpr int kInvalid = -1;

// Rows: analyzer status, columns: water status.
const int kColorCodes[kStatusCount][kStatusCount] = {
    {0, kInvalid, kInvalid, kInvalid},
    {kInvalid, 1, 2, 3},
    {kInvalid, 4, 5, 6},
    {9, 7, 8, kInvalid},
};

// Selector values of a colour request. Any value other than these two selects the water status
// alone.
constexpr int kBothStatuses = 0;
constexpr int kAnalyzerStatus = 1;

// The table's code for analyzer status 1 with water status 1, shown once the lamp is initialized.
constexpr int kNormalCode = 1;
constexpr int kConnectionTest = 0;
// Item 0 is the connection test, so LED items count from 1 and the last one equals the LED count.
constexpr int kLastLedTest = RemoteIndicator::kLedCount;

constexpr int kStopAudio = 0;
constexpr int kPlayAudio = 1;
constexpr int kRestartAudio = 2;
// Sounds asked for by message repeat almost without a pause.
constexpr int kRequestedSoundGap = 1000;
}  // namespace

RemoteIndicatorControl::RemoteIndicatorControl() : ThreadControl(Controller::RemoteIndicatorControl)
{
    StartThread();
}

RemoteIndicatorControl::~RemoteIndicatorControl() = default;

int RemoteIndicatorControl::ColorCode(int analyzerStatus, int waterStatus)
{
    // Statuses arrive in messages, so both are checked before they index the table. Analyzer 3
    // with water 1 gives 7, while analyzer 0 with water 1 is in range but has no colour.
    if (analyzerStatus < 0 || analyzerStatus >= kStatusCount || waterStatus < 0 || waterStatus >= kStatusCount)
    {
        return kInvalid;
    }
    return kColorCodes[analyzerStatus][waterStatus];
}

bool RemoteIndicatorControl::Initialize()
{
    // The lamp is created only after InitializeAndRegister succeeds; a failure of either half ends
    // in the same log text.
    const bool initialized = InitializeAndRegister() && ReadSettingsAndStartTheLamp();
    if (!initialized)
    {
        Log("RemoteIndicatorControl - Init method failed!", ERROR_LOG_LEVEL);
    }
    return initialized;
}

bool RemoteIndicatorControl::ReadSettingsAndStartTheLamp()
{
    // With nothrow, a failed allocation yields null and a false return instead of an exception.
    m_remoteIndicator.reset(new (std::nothrow) RemoteIndicator);
    if (m_remoteIndicator == nullptr)
    {
        return false;
    }
    SystemConfigurationFile* configuration = GetSystemConfiguration();
    // Without a configuration the reader gets a null section, which leaves the decision to
    // RequireSection below.
    ConfigurationReader reader(configuration == nullptr ? nullptr : configuration->GetRemoteIndicatorControlConfigInfo(),
                               RemoteIndicatorControlConfigInfo::kSectionName, "RemoteIndicatorControl::Initialize",
                               Controller::RemoteIndicatorControl);
    if (configuration != nullptr)
    {
        reader.SetFile(configuration->GetPath());
    }
    if (!reader.RequireSection())
    {
        return false;
    }
    RemoteIndicatorSettings settings;
    reader.ReadText("AlertFileName", settings.AlertFileName);
    reader.ReadText("AlarmFileName", settings.AlarmFileName);
    reader.ReadInt("AlertFileGapBetweenPlay", settings.AlertFileGapBetweenPlay);
    reader.ReadInt("AlarmFileGapBetweenPlay", settings.AlarmFileGapBetweenPlay);
    reader.ReadFloat("LoopCurrentSenseResistance", settings.LoopCurrentSenseResistance);
    reader.ReadFloat("LoopVoltageAmpGain", settings.LoopVoltageAmpGain);
    reader.ReadFloat("BlueLEDForwardVoltageDrop", settings.BlueLEDForwardVoltageDrop);
    reader.ReadFloat("CableResistancePerFoot", settings.CableResistancePerFoot);
    // The order matters: the individual reads are not checked, so IsComplete must pass before Init
    // uses the settings, and the colour is set only on a lamp whose Init succeeded.
    return reader.IsComplete() && m_remoteIndicator->Init(settings) && m_remoteIndicator->SetLEDColors(kNormalCode);
}

bool RemoteIndicatorControl::DoRegistration()
{
    const char* const failed = "RemoteIndicatorControl::DoRegistration failed!";
    return SubscribeDataMessages(
        {
            {REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, failed},
            {REMOTE_INDICATOR_CALCULATE_CABLE_LENGTH_DATA_MESSAGE, failed},
            {REMOTE_INDICATOR_TEST_MESSAGE, failed},
            {REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE, failed},
        },
        OnRefusal::Stop);
}

bool RemoteIndicatorControl::ProcessDataMessage(DataMessage* message)
{
    if (message == nullptr)
    {
        return false;
    }
    const int type = message->GetDataType();
    if (type != REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE && type != REMOTE_INDICATOR_CALCULATE_CABLE_LENGTH_DATA_MESSAGE &&
        type != REMOTE_INDICATOR_TEST_MESSAGE && type != REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE)
    {
        Log("RemoteIndicatorControl - Invalid data message!", ERROR_LOG_LEVEL);
        // An unexpected type still returns true. False is left for a null message or a test
        // response that could not be sent.
        return true;
    }
    // Its own acknowledgements and responses come back through the router.
    if (message->GetDirection() != REQUEST_DIRECTION || m_remoteIndicator == nullptr)
    {
        return true;
    }
    if (auto* colors = dynamic_cast<RemoteIndicatorControlMessage*>(message))
    {
        ApplyColorStatus(*colors);
        // The acknowledgement is sent whatever ApplyColorStatus returned, so it does not tell the
        // requester that the colour changed.
        auto acknowledgement = std::make_unique<RemoteIndicatorControlMessage>();
        acknowledgement->SetDirection(ACKNOWLEDGE_DIRECTION);
        MessageController::SendMessage(std::move(acknowledgement), Controller::RemoteIndicatorControl);
    }
    else if (auto* test = dynamic_cast<RemoteIndicatorTestMessage*>(message))
    {
        auto response = std::make_unique<RemoteIndicatorTestMessage>();
        response->SetDirection(RESPONSE_DIRECTION);
        // The test runs here, before the response is sent, so this handler is busy until the lamp
        // has answered.
        response->SetResult(RunTest(test->GetTestItem()));
        return MessageController::SendMessage(std::move(response), Controller::RemoteIndicatorControl);
    }
    else if (auto* audio = dynamic_cast<RemoteIndicatorAudioControlMessage*>(message))
    {
        ControlAudio(audio->GetAction(), audio->GetFileName());
    }
    else if (type == REMOTE_INDICATOR_CALCULATE_CABLE_LENGTH_DATA_MESSAGE)
    {
        // Nothing reports or keeps the length.
        float feet = 0.0F;
        m_remoteIndicator->CalculateCableLength(feet);
    }
    return true;
}

bool RemoteIndicatorControl::ApplyColorStatus(const RemoteIndicatorControlMessage& request)
{
    // Work on copies, so that a rejected pair leaves the stored one untouched. From a stored 1 and
    // 1, an analyzer-only request with 3 gives the pair 3 and 1, code 7; a water-only request with
    // 3 then makes 3 and 3, which is refused, and 3 and 1 stays.
    int analyzer = m_analyzerStatus;
    int water = m_waterStatus;
    const int selector = request.GetIndicatorSelector();
    if (selector == kBothStatuses || selector == kAnalyzerStatus)
    {
        analyzer = request.GetAnalyzerStatus();
    }
    if (selector != kAnalyzerStatus)
    {
        water = request.GetWaterStatus();
    }
    const int code = ColorCode(analyzer, water);
    if (code == kInvalid)
    {
        Log("RemoteIndicatorControl - Invalid color status!", ERROR_LOG_LEVEL);
        return true;
    }
    // Stored before the lamp is driven, so the pair counts as accepted even if SetLEDColors fails.
    m_analyzerStatus = analyzer;
    m_waterStatus = water;
    return m_remoteIndicator->SetLEDColors(code);
}

bool RemoteIndicatorControl::RunTest(int item)
{
    // Item 0 tests the LEDs together in one call; the LED items below are turned into zero-based
    // indices, item 1 checking LED 0.
    if (item == kConnectionTest)
    {
        return m_remoteIndicator->TestLEDs();
    }
    // Items 1 to 6 check one LED each; no other item is asked for, and none touches the lamp.
    return item > kConnectionTest && item <= kLastLedTest && m_remoteIndicator->LEDIsGood(item - 1);
}

void RemoteIndicatorControl::ControlAudio(int action, const StdString& fileName)
{
    switch (action)
    {
    case kStopAudio:
        m_remoteIndicator->StopAudio();
        break;
    case kPlayAudio:
        // Whatever is playing is stopped first, so the requested sound replaces it.
        m_remoteIndicator->StopAudio();
        m_remoteIndicator->PlayAudio(fileName, kRequestedSoundGap);
        break;
    case kRestartAudio:
        m_remoteIndicator->RestartAudio();
        break;
    // An unknown action leaves the sound as it is, and the message still counts as handled.
    default:
        break;
    }
}
