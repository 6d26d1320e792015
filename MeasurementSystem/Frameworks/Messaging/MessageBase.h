#ifndef FRAMEWORKS_MESSAGING_MESSAGEBASE_H
#define FRAMEWORKS_MESSAGING_MESSAGEBASE_H

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/SystemTypes.h"
#include "Frameworks/Utilities/TimeInfo.h"

class MessagingControl;
class ThreadControl;

// A message between threads: who sends it and to whom it goes (as thread objects and names), how often
// it was sent, and when it was made.
//
// Ownership: the sender makes a message with new. When Send returns true the destination owns it (it
// deletes it after handling; a destination whose thread has ended deletes it at once). When Send
// returns false nothing was handed over and the caller still owns the message.
class MessageBase
{
public:
    MessageBase();
    MessageBase(const MessageBase&) = delete;
    MessageBase& operator=(const MessageBase&) = delete;
    virtual ~MessageBase();

    // A new object of the same class with the same contents (Copy, then the payload).
    virtual MessageBase* Clone() const = 0;

    // The process-wide router through which routed messages travel and by which names are resolved.
    // Null before the router exists and from the start of a reset on. SetMessagingControl returns
    // whether the pointer given is not null.
    static bool SetMessagingControl(MessagingControl* router);
    static MessagingControl* GetMessagingControl();

    // Messages constructed and not yet destroyed, process-wide; tests compare it before and after.
    static long GetLiveCount();

    bool IsCommand() const { return m_isCommand; }
    void SetIsCommand(bool isCommand) { m_isCommand = isCommand; }

    ThreadControl* GetDestination() const { return m_destination; }
    ThreadControl* GetSource() const { return m_source; }
    const StdString& GetDestinationName() const { return m_destinationName; }
    const StdString& GetSourceName() const { return m_sourceName; }

    // A null pointer clears the pointer and keeps the name.
    void SetDestination(ThreadControl* destination);
    // Sets the name; with a router the pointer becomes the thread registered under it (or null).
    void SetDestinationByName(const StdString& name);
    // Callers pass ids 0 to 8.
    void SetDestinationById(ControllerType id);
    void SetSource(ThreadControl* source);
    void SetSourceByName(const StdString& name);
    // An id outside 0 to 8 stands for MessagingControl. Without a router the source becomes null.
    void SetSourceById(int id);

    int GetSendCount() const { return m_sendCount; }
    TimeInfo GetTimeStamp() const { return m_timeStamp; }

    // Copies the kind, send count, time stamp and the two thread pointers; not the names.
    void Copy(const MessageBase& other);

    // Hands the message to its destination's queue, in the caller's thread. False, with nothing
    // changed, when the source or the destination is missing.
    bool Send();

protected:
    bool m_isCommand = true;
    ThreadControl* m_destination = nullptr;
    StdString m_destinationName;
    ThreadControl* m_source = nullptr;
    StdString m_sourceName;
    int m_sendCount = 0;
    TimeInfo m_timeStamp;
};

#endif
