#ifndef SYSTEM_USERINTERFACEDATACONTROL_USERINTERFACEDATACONTROL_H
#define SYSTEM_USERINTERFACEDATACONTROL_USERINTERFACEDATACONTROL_H

#include <chrono>
#include <memory>
#include <mutex>

#include "Frameworks/IPC/Networking/StopSignal.h"
#include "Frameworks/Threading/Pause.h"
#include "Frameworks/Threading/ThreadControl.h"
#include "System/UserInterfaceDataControl/ReceiverThreadForGUI.h"

class CommunicationProtocol;
class GUIResponseMessage;
class MeasurementMessage;
class UserInterfaceDataMessage;

// Feeds the local GUI process: results (while running), status texts and the engine's responses out as
// GUI texts, and the GUI's commands in. The link is a ReceiverThreadForGUI made once, after a pause, at
// the thread's start. Waits for messages for ever.
class UserInterfaceDataControl final : public ThreadControl
{
public:
    // What a GUI command code asks for in the controller's state.
    enum class GuiAction
    {
        Nothing,
        MoveToIdle,
        MoveToRunning,
        Reset,
        Prime,
        CheckApplication,  // "8": a line on stdout
        PrintParts         // any other code: its code and argument on stdout
    };

    // The program keeps the defaults: the GUI's port and the pause before the link is made.
    explicit UserInterfaceDataControl(int port = ReceiverThreadForGUI::kGuiPort,
                                      std::chrono::milliseconds linkDelay = Pause::Of(10));
    // Stops and deletes a receiver still held.
    ~UserInterfaceDataControl() override;

    // Runs in the resetting thread: ends the pause and any send under way, then the thread as every
    // controller.
    void Kill() override;
    // The queue closed, then the receiver killed, joined and deleted.
    int Exit() override;
    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessDataMessage(DataMessage* message) override;

    // One write of the protocol's text when connected; false, logged, otherwise or when the write
    // failed. A text that could not go out whole ends the link, so that no text follows a cut one.
    bool SendStringToGUI(CommunicationProtocol& protocol);
    void SendMeasurementToGUI(const MeasurementMessage& message);
    void SendStatusToGUI(const StdString& status);
    void SendResponseToGUI(const GUIResponseMessage& message);
    // False after a reset command: the thread ends while the system resets.
    bool ProcessApplicationCommand(const UserInterfaceDataMessage& message);

    static GuiAction ActionFor(int code, SystemState state);

private:
    int m_port;
    std::chrono::milliseconds m_linkDelay;
    // Raised by Kill: the pause before the link ends at once and no link is made.
    StopSignal m_killed;
    // Guards m_receiver between this thread (which creates, uses and deletes it) and Kill.
    std::mutex m_receiverLock;
    std::unique_ptr<ReceiverThreadForGUI> m_receiver;
};

#endif
