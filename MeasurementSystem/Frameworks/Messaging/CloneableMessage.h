#ifndef FRAMEWORKS_MESSAGING_CLONEABLEMESSAGE_H
#define FRAMEWORKS_MESSAGING_CLONEABLEMESSAGE_H

#include "Frameworks/Messaging/MessageBase.h"

// The base of every message class: Clone is Derived's copy constructor. Derived declares that constructor
// protected and befriends this base ("friend CloneableMessage;"), so that a message is copied only whole,
// through Clone, and never sliced. A payload that is not a plain copy is copied by that constructor.
template <typename Derived, typename Base>
class CloneableMessage : public Base
{
public:
    MessageBase* Clone() const override { return new Derived(static_cast<const Derived&>(*this)); }

protected:
    CloneableMessage() = default;
    CloneableMessage(const CloneableMessage&) = default;
};

#endif
