#pragma once
// A scripted bridge whose chosen commands wait for the test to answer them,
// so that answers can arrive late, out of order, or after their asker is
// gone.

#include "tests/support/fake_bridge.h"

#include <QSet>

namespace orvik::test {

class HeldBridge : public FakeBridge {
public:
    // Calls of `command` wait until answered with answerHeld.
    void hold(const QString &command) { held_.insert(command); }

    int heldCount() const { return static_cast<int>(replies_.size()); }

    // Answers the `index`-th call still waiting (0 is the oldest).
    void answerHeld(int index, const bridge::Result &result)
    {
        bridge::Reply reply = std::move(replies_[index]);
        replies_.removeAt(index);
        reply(result);
    }

    void invoke(const QString &name, const QJsonObject &args, bridge::Reply reply) override
    {
        if (!held_.contains(name))
            return FakeBridge::invoke(name, args, std::move(reply));
        FakeBridge::invoke(name, args, [](bridge::Result) {});  // recorded like any other call
        replies_.append(std::move(reply));
    }

private:
    QSet<QString> held_;
    QList<bridge::Reply> replies_;
};

}  // namespace orvik::test
