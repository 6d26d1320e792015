#ifndef FRAMEWORKS_MESSAGING_MESSAGEBASE_H
#define FRAMEWORKS_MESSAGING_MESSAGEBASE_H

#include <memory>

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/SystemTypes.h"
#include "Frameworks/Utilities/TimeInfo.h"

class MessagingControl;
class ThreadControl;

// A message between threads: who sends it and to whom it goes (as thread objects and names), how often
// it was sent, and when it was made.
//
// Ownership: a message has one owner at a time. Inside the framework it travels as a
// std::unique_ptr<MessageBase> (SendOrDelete, the queues, the router); Send is the raw-pointer form.
class MessageBase
{
public:
    MessageBase();
    MessageBase& operator=(const MessageBase&) = delete;
    virtual ~MessageBase();

    // A new object of the same class with the same contents: the base fields as Copy gives them, and
    // the payload. It is not a delivered copy, whatever this message is.
    virtual MessageBase* Clone() const = 0;

    // The process-wide router through which routed messages travel and by which names are resolved.
    // Null before the router exists and from the start of a reset on. SetMessagingControl returns
    // whether the pointer given is not null.
    static bool SetMessagingControl(MessagingControl* router);
    static MessagingControl* GetMessagingControl();

    // Messages constructed and not yet destroyed, process-wide; tests compare it before and after. Once
    // it reads back where it was, what was done with the deleted messages is seen by the reader too.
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

    // Source and destination := the controller, so that the message goes straight into its queue
    // without the router, as timers and link receivers post. Unresolved while there is no router.
    void AddressStraightTo(ControllerType controller);

    // Whether the router made this copy to deliver it; the router does not route such a copy again.
    // Set by the router on each copy it delivers.
    bool IsDeliveredCopy() const { return m_deliveredCopy; }
    void MarkDeliveredCopy() { m_deliveredCopy = true; }

    // Copies the kind, send count, time stamp and the two thread pointers; not the names.
    void Copy(const MessageBase& other);

    // Hands the message to its destination's queue, in the caller's thread, raising its send count.
    // True: the destination owns it now (and deletes it after handling, or at once when its thread has
    // ended); the message may already be gone when this returns. False, with nothing changed, when the
    // source or the destination is missing: the caller still owns it.
    bool Send();
    // Send for a message held by a unique_ptr: the message is gone either way (deleted when it could
    // not be sent). True when it was handed over.
    static bool SendOrDelete(std::unique_ptr<MessageBase> message);

protected:
    // Only Clone copies a message, whole: the names and the delivered mark stay behind, as with Copy.
    MessageBase(const MessageBase& other);

    bool m_isCommand = true;
    ThreadControl* m_destination = nullptr;
    StdString m_destinationName;
    ThreadControl* m_source = nullptr;
    StdString m_sourceName;
    int m_sendCount = 0;
    TimeInfo m_timeStamp;
    bool m_deliveredCopy = false;
};

#endif
