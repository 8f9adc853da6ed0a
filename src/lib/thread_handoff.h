#pragma once
// Marks where work crosses threads through Qt (a thread pool's queue, a
// queued call into another thread's event loop). Qt is not built with the
// thread sanitizer, so it cannot see that what one thread wrote before the
// hand-over is complete when the other starts; these marks tell it, and the
// races it reports are then real ones. Without the sanitizer they compile to
// nothing.

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace orvik::native {

// One mark serves every hand-over: the receiving side cannot read which
// one it is before it has taken it over. That orders a little more than Qt
// does, which can hide a race but never invents one.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
inline char handoff_mark;

// On the sending side, after the last write to what is handed over.
inline void handing_over()
{
    __tsan_release(&handoff_mark);
}
// On the receiving side, before the first read of it.
inline void taken_over()
{
    __tsan_acquire(&handoff_mark);
}
#else
inline void handing_over() {}
inline void taken_over() {}
#endif

// Data on its way to another thread's event loop, built whole before it is
// posted so that the hand-over is marked after the last write to it.
template <typename Payload> class CarriedEvent final : public QEvent {
public:
    static QEvent::Type type()
    {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    explicit CarriedEvent(Payload payload) : QEvent(type()), payload(std::move(payload)) {}
    Payload payload;
};

// Posts `payload` to `receiver`, whose event() takes it with carried().
template <typename Payload> void post_carried(QObject *receiver, Payload payload)
{
    auto *event = new CarriedEvent<Payload>(std::move(payload));
    handing_over();
    QCoreApplication::postEvent(receiver, event);
}

// In the receiver's event(): the payload `event` carries, or null when it
// carries none of this kind.
template <typename Payload> Payload *carried(QEvent *event)
{
    taken_over();
    if (event->type() != CarriedEvent<Payload>::type())
        return nullptr;
    return &static_cast<CarriedEvent<Payload> *>(event)->payload;
}

}  // namespace orvik::native
